#!/usr/bin/env bash
# Tockel on one real desktop under Xvfb: the picture on screen after two changes of the same file,
# the desktop's own wallpaper setting, the icon in that desktop's panel, its left click, its menu,
# a panel started ten seconds after Tockel, and on a new desktop profile the drawing program
# started ten seconds after Tockel; on XFCE and MATE no other colour between two pictures.
#
#   desktop_e2e.sh DESKTOP APPDIR [SHOTDIR]
#
# DESKTOP is xfce, lxqt, mate, lxde or lxde-bare (LXDE with no pcmanfm desktop). Screenshots go to
# SHOTDIR when given. The last line is a table row: desktop, icon, left click, menu item, late
# panel, wallpaper shown, setting written, worst event-loop wait during changes (ms), today's list
# from the exported menu, late drawing program (ms from its window to the picture), setting on the
# new profile, frames of another colour in 20 changes.
set -u
desktop="$1"
appdir="$2"
shots="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=session.sh
source "$here/session.sh"
# shellcheck source=../lib.sh
source "$here/../lib.sh"

passed=0
failed=0
declare -A row=([icon]=no [left]=no [menu]=no [late]=no [shown]=no [setting]=no [today]=n/a
  [drawer]=n/a [fresh]=n/a [flash]=n/a)
E2E_PREFIX="$desktop: "
check() { # name key condition: also marks the key in the table row
  if eval "$3"; then
    ok "$1"
    [ -n "$2" ] && row[$2]=yes
  else
    bad "$1"
  fi
  return 0
}

session_end_at_exit

session_begin "$desktop" || { echo "FAIL: $desktop: no session"; exit 1; }
work="$SESSION_DIR"

# A private application folder whose wallpaper folder holds two solid pictures, rotated every few
# seconds, so that the same rendered file is shown twice with different contents.
colours=(11EE55 EE2288)
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/WallPaper" "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
mkdir -p "$work/Tockel/WallPaper"
for c in "${colours[@]}"; do
  convert -size 300x200 "xc:#$c" "BMP3:$work/Tockel/WallPaper/$c.bmp"
done
printf '[WallPaper]\nWheel Interval=8\n' >"$work/Tockel/cfg.ini"
rendered="$work/Tockel/tmp.bmp"
# No sound device here: ALSA's null device plays the sounds silently.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent

shot() { # name: the whole screen, kept when a folder for screenshots was given
  import -window root "$work/$1.png" 2>/dev/null
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/$desktop-$1.png"
}
# How many pixels of the screen have exactly this colour.
colour_count() {
  import -window root "$work/count.png" 2>/dev/null
  convert "$work/count.png" -fill black +opaque "#$1" -fill white -opaque "#$1" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}
wait_colour() { # colour seconds: true once the whole picture (300 x 200) is on screen
  local end=$((SECONDS + $2)) n
  while [ $SECONDS -lt $end ]; do
    n=$(colour_count "$1")
    [ "${n:-0}" -ge 60000 ] && return 0
    sleep 0.5
  done
  return 1
}
close_window() { # title: Escape inside the window, then the window manager's close
  local w
  w=$(visible "$1")
  [ -z "$w" ] && return 0
  xdotool windowactivate --sync "$w" 2>/dev/null || xdotool windowfocus "$w" 2>/dev/null
  xdotool key --window "$w" Escape 2>/dev/null
  wait_gone "$1" 3 && return 0
  xdotool windowclose "$w" 2>/dev/null
  wait_gone "$1" 5
}

# The panel strip: the top rows of the screen, inside every panel.
panel_strip() { # file
  import -window root -crop 1280x22+0+1 +repage "$1" 2>/dev/null
}
# Tockel's own small window in an XEmbed tray, if it has one.
icon_window() {
  xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && [ "$Y" -lt 40 ] && echo "$w"
  done | head -n 1
}
# Where the icon is: its own X window inside the panel (an XEmbed tray), or else the part of the
# panel that differs from the empty panel (a StatusNotifier icon has no window of its own).
# Prints "X Y" of its centre; waits up to the given seconds.
find_icon() { # seconds
  local end=$((SECONDS + $1)) w box
  while [ $SECONDS -lt $end ]; do
    w=$(icon_window)
    if [ -n "$w" ]; then
      eval "$(xdotool getwindowgeometry --shell "$w")"
      echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
      return 0
    fi
    if [ -f "$work/panel-empty.png" ]; then
      panel_strip "$work/panel-now.png"
      box=$(convert "$work/panel-empty.png" "$work/panel-now.png" -compose difference -composite \
        -colorspace gray -threshold 8% -trim -format '%w %h %X %Y' info: 2>/dev/null)
      # The box around what differs: "W H +X +Y"; an icon is a few pixels to a few dozen wide.
      if [[ "$box" =~ ^([0-9]+)\ ([0-9]+)\ \+([0-9]+)\ \+([0-9]+)$ ]] \
        && [ "${BASH_REMATCH[1]}" -lt 200 ] && [ "${BASH_REMATCH[1]}" -ge 6 ]; then
        echo "$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + 1 + BASH_REMATCH[2] / 2))"
        return 0
      fi
    fi
    sleep 0.5
  done
  return 1
}
# The longest wait, in ms, for Tockel's event loop to answer a property read of its
# StatusNotifier item over the given seconds; -1 when nothing answered, "n/a" for an icon in an
# XEmbed tray (the item exists only for StatusNotifier hosts).
stall_probe() { # seconds
  local item
  if [ -n "$(icon_window)" ]; then
    echo n/a
    return
  fi
  # The watcher lists the item as "BUSNAME/PATH"; Tockel's is the only one.
  item=$(dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher \
    /StatusNotifierWatcher org.freedesktop.DBus.Properties.Get \
    string:org.kde.StatusNotifierWatcher string:RegisteredStatusNotifierItems 2>/dev/null \
    | sed -n 's/^ *string "\(.*\)"$/\1/p' | head -n 1)
  if [ -n "$item" ]; then
    "$work/loop_probe" "${item%%/*}" "/${item#*/}" "$1"
  else
    echo -1
  fi
}
click_at() { # "X Y" button
  # shellcheck disable=SC2086
  xdotool mousemove $1 click "$2"
}

start_tockel() {
  session_spawn tockel "$work/Tockel/Tockel"
}
stop_tockel() {
  session_stop tockel
}

# Phase 1: the desktop as it is at login, then Tockel.
desktop_start wm
desktop_start drawer
desktop_start panel
sleep 1
panel_strip "$work/panel-empty.png"
shot empty

start_tockel
icon=$(find_icon 30)
check "the icon is in the panel" icon '[ -n "$icon" ]'
# The event loop is watched over the next two rotations of the wallpaper (every 8 s), with nothing
# else running here, so that the measure is Tockel's own.
# shellcheck disable=SC2046
cc -O1 -o "$work/loop_probe" "$here/loop_probe.c" $(pkg-config --cflags --libs gio-2.0)
stall=$(stall_probe 17)

# Whichever picture is shown now, then the other one: the same file shown twice.
first=""
end=$((SECONDS + 20))
while [ -z "$first" ] && [ $SECONDS -lt $end ]; do
  for c in "${colours[@]}"; do
    n=$(colour_count "$c")
    [ "${n:-0}" -ge 60000 ] && first="$c"
  done
  [ -z "$first" ] && sleep 0.5
done
shot first
second="${colours[0]}"
[ "$first" = "${colours[0]}" ] && second="${colours[1]}"
check "a picture is on screen" "" '[ -n "$first" ]'
check "the next picture, through the same file, is on screen" shown \
  '[ -n "$first" ] && wait_colour "$second" 20'
shot second
echo "  worst event-loop wait during changes: ${stall:-?} ms"
if [ "$stall" != n/a ]; then
  check "the event loop answered during the changes" "" '[ "${stall:--1}" -ge 0 ] && [ "$stall" -lt 250 ]'
fi
if [ "$desktop" = lxde-bare ]; then
  setting="$(desktop_setting)"
  check "the root window carries the picture" setting '[[ "$setting" == *"pixmap id #"* ]]'
else
  setting="$(desktop_setting)"
  check "the desktop's setting names tmp.bmp" setting '[[ "$setting" == *"tmp.bmp"* ]]'
fi
echo "$setting" | sed "s|^|  setting: |"

if [ -n "$icon" ]; then
  click_at "$icon" 1
  list=$(wait_for "Today Reminder" 15)
  check "a left click opens Today Reminder" left '[ -n "$list" ]'
  shot left
  close_window "Today Reminder"

  click_at "$icon" 3
  sleep 1.5
  shot menu
  if [ -z "$(icon_window)" ]; then
    # The exported menu (a StatusNotifier host): today's list first, then the popup's items.
    row[today]=no
    xdotool key Down Return
    list=$(wait_for "Today Reminder" 15)
    check "the exported menu's first item opens Today Reminder" today '[ -n "$list" ]'
    close_window "Today Reminder"
    click_at "$icon" 3
    sleep 1.5
    xdotool key Down Down Return
  else
    xdotool key Down Return
  fi
  add=$(wait_for "Add A New Reminder" 15)
  check "the menu's Add A New Reminder opens the add dialog" menu '[ -n "$add" ]'
  shot add
  close_window "Add A New Reminder"
  # Whatever menu is still open goes away.
  xdotool key Escape
else
  bad "a left click opens Today Reminder (no icon)"
  bad "the menu's Add A New Reminder opens the add dialog (no icon)"
fi
stop_tockel

# Phase 2: Tockel first, and ten seconds later its panel and, on a new desktop profile, the program
# that draws the background (as at a login where they are slow). On XFCE and MATE the pictures then
# change every second (Tockel started again), watched for frames of any other colour.
ms_now() { echo $(($(date +%s%N) / 1000000)); }
either_colour() { # true when either picture is whole on screen
  local c n
  for c in "${colours[@]}"; do
    n=$(colour_count "$c")
    [ "${n:-0}" -ge 60000 ] && return 0
  done
  return 1
}
drawer=yes
[ "$desktop" = lxde-bare ] && drawer=no
# E2E_FLASH=yes samples the changes on the other desktops too (by hand: it costs 20 s a desktop).
flash=${E2E_FLASH:-no}
[ "$desktop" = xfce ] || [ "$desktop" = mate ] && flash=yes
session_stop panel
if [ "$drawer" = yes ]; then
  session_stop drawer
  desktop_forget
fi
# No change between the start and the checks: only the program's own start-up change and what
# it does when the drawing program appears can put the picture there.
printf '[WallPaper]\nWheel Interval=40\n' >"$work/Tockel/cfg.ini"
sleep 1
start_tockel
sleep 10
if [ "$drawer" = yes ]; then
  DESKTOP_SETTLE=0 desktop_start drawer
  appeared=$(ms_now)
  # Two seconds after its window appeared, and again later, the picture is the one shown.
  sleep 2
  row[drawer]=no
  shown_at=$(($(ms_now) - appeared))
  either_colour || shown_at=""
  shot drawer-late
  check "a drawing program started 10 s after Tockel shows the picture within 2 s" "" \
    '[ -n "$shown_at" ]'
  sleep 2
  # A screenshot taken while the desktop draws the next picture may hold neither whole.
  check "the picture stays on that desktop" drawer 'either_colour || either_colour'
  shot drawer-later
  [ "${row[drawer]}" = yes ] && row[drawer]="$shown_at"
  setting="$(desktop_setting)"
  echo "$setting" | sed "s|^|  setting on a new profile: |"
  row[fresh]=no
  if [ "$desktop" = lxqt ]; then
    check "the new profile's setting names tmp.bmp, centred" fresh \
      '[[ "$setting" == *"tmp.bmp"* ]] && [[ "$setting" == *"WallpaperMode=center"* ]]'
  else
    check "the new profile's setting names tmp.bmp" fresh '[[ "$setting" == *"tmp.bmp"* ]]'
  fi
fi
desktop_start panel
icon=$(find_icon 30)
shot late
check "a panel started 10 s after Tockel gets the icon" late '[ -n "$icon" ]'
if [ "$flash" = yes ]; then
  # A change every second.
  stop_tockel
  printf '[WallPaper]\nWheel Interval=1\n' >"$work/Tockel/cfg.ini"
  start_tockel
  cc -O1 -o "$work/flash_probe" "$here/flash_probe.c" -lX11
  started=$(ms_now)
  probe=$("$work/flash_probe" 640 400 "${colours[0]}" "${colours[1]}" 20 90)
  echo "  $probe in $(($(ms_now) - started)) ms"
  read -r _ changes _ frames _ <<<"$probe"
  row[flash]="${frames:-?}"
  check "20 changes show no colour but the two pictures'" "" \
    '[ "${changes:-0}" -ge 20 ] && [ "${frames:-1}" -eq 0 ]'
fi
stop_tockel
if [ "$desktop" = lxqt ]; then
  # pcmanfm-qt saves its settings again when it ends.
  session_stop drawer
  setting="$(desktop_setting)"
  check "pcmanfm-qt's saved mode stays centred after it ends" "" \
    '[[ "$setting" == *"WallpaperMode=center"* ]]'
fi

echo "$passed passed, $failed failed"
echo "ROW | $desktop | ${row[icon]} | ${row[left]} | ${row[menu]} | ${row[late]} | ${row[shown]} | ${row[setting]} | ${stall:-?} | ${row[today]} | ${row[drawer]} | ${row[fresh]} | ${row[flash]}"
[ "$failed" -eq 0 ]
