#!/usr/bin/env bash
# Tockel on Plasma 5.27's own components (KWin, kded5 as the StatusNotifier watcher, plasmashell as
# the panel, its tray and the desktop), with a private home, session bus and empty system bus.
#
#   plasma_e2e.sh x11 APPDIR [SHOTDIR]      kwin_x11 on Xvfb, 1280x800
#   plasma_e2e.sh wayland APPDIR [SHOTDIR]  kwin_wayland --virtual at scale 2, 1280x800 pixels
#
# Both check the icon, today's list from its left click, a menu item, the setting Plasma keeps and a
# framed 800x600 test picture on screen: exactly 800x600 screen pixels, centred, nothing cut, also
# after the next change (the other spelling of tmp.bmp). On X11 a new profile's plasmashell is then
# started 10 s after Tockel and must show the picture within 2 s of its desktop window. Screenshots
# go to SHOTDIR when given. The last line is a table row: desktop, start order, icon, one click, menu
# item, picture on screen, setting, scale.
set -u
mode="$1"
appdir="$(cd "$2" && pwd)"
shots="${3:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=session.sh
source "$here/session.sh"
# shellcheck source=../lib.sh
source "$here/../lib.sh"

passed=0
failed=0
E2E_PREFIX="plasma $mode: "
declare -A row=([icon]=no [click]=no [menu]=no [shown]=no [setting]=no [late]=n/a [scale]=n/a)
check() { # name key condition: also marks the key in the table row
  if eval "$3"; then
    ok "$1"
    [ -n "$2" ] && row[$2]=yes
  else
    bad "$1"
  fi
  return 0
}
fail_now() {
  bad "$1"
  echo "$passed passed, $failed failed"
  exit 1
}

# What the run needs; install-deps.sh installs all of it.
needed=(plasmashell kded5 dbus-daemon convert xdotool)
case "$mode" in
  x11) needed+=(kwin_x11 Xvfb) ;;
  wayland) needed+=(kwin_wayland) ;;
  *) fail_now "unknown mode $mode" ;;
esac
for program in "${needed[@]}"; do
  command -v "$program" >/dev/null || fail_now "$program is not installed"
done
python=""
for candidate in /usr/bin/python3 python3; do
  "$candidate" -c 'import dbus' 2>/dev/null && { python="$candidate"; break; }
done
[ -n "$python" ] || fail_now "python3-dbus is not installed"
activities=/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
[ -x "$activities" ] || activities=$(ls /usr/lib/*/libexec/kactivitymanagerd 2>/dev/null | head -n 1)
[ -n "$activities" ] || fail_now "kactivitymanagerd is not installed"

SYSTEM_BUS_PID=""
plasma_end() {
  session_end_showing_logs
  [ -n "$SYSTEM_BUS_PID" ] && kill "$SYSTEM_BUS_PID" 2>/dev/null
  return 0
}
trap plasma_end EXIT

SESSION_DIR=$(mktemp -d)
work="$SESSION_DIR"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
unset WAYLAND_DISPLAY SESSION_MANAGER SWAYSOCK DESKTOP_SESSION QT_QPA_PLATFORM \
  QT_QPA_PLATFORMTHEME GNOME_DESKTOP_SESSION_ID
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 NO_AT_BRIDGE=1
# No sound device here: ALSA's null device plays the sounds silently.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent

# Plasma and KWin stop without a system bus: an empty one of their own.
printf '%s' '<busconfig><type>system</type><listen>unix:path='"$work"'/system-bus</listen>' \
  '<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>' \
  '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>' >"$work/system-bus.conf"
{ read -r DBUS_SYSTEM_BUS_ADDRESS; read -r SYSTEM_BUS_PID; } < <(dbus-daemon \
  --config-file="$work/system-bus.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SYSTEM_BUS_ADDRESS
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r SESSION_BUS_PID; } < <(dbus-daemon --session --fork \
  --print-address=1 --print-pid=1 --address="unix:path=$work/run/bus")
export DBUS_SESSION_BUS_ADDRESS
[ -n "$SYSTEM_BUS_PID" ] && [ -n "$SESSION_BUS_PID" ] || fail_now "no buses"

# The screen in its own pixels, and where the test picture must land on it.
screen_w=1280
screen_h=800
if [ "$mode" = x11 ]; then
  export XDG_SESSION_TYPE=x11
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${screen_w}x${screen_h}x24" \
    3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
  SESSION_XVFB=$!
  read -r -t 20 number <"$work/displayfd" || fail_now "Xvfb did not start"
  export DISPLAY=":$number"
  session_spawn kwin kwin_x11
  session_wait_bus_name org.kde.KWin 20 || fail_now "kwin_x11 did not start"
else
  export XDG_SESSION_TYPE=wayland KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1
  unset DISPLAY
  # The installed binary carries a file capability that some machines refuse to run: a copy
  # without it, under the same name.
  mkdir -p "$work/bin"
  cp "$(command -v kwin_wayland)" "$work/bin/kwin_wayland"
  session_spawn kwin "$work/bin/kwin_wayland" --virtual --width $((screen_w / 2)) \
    --height $((screen_h / 2)) --scale 2 --socket tockel-plasma
  session_wait_bus_name org.kde.KWin 20 || fail_now "kwin_wayland did not start"
  export WAYLAND_DISPLAY=tockel-plasma QT_QPA_PLATFORM=wayland
fi

# The test picture: 776x576 of one colour in a 12-pixel red frame, two colours for two changes.
colours=(0000FF 00FF00)
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/WallPaper" "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
mkdir -p "$work/Tockel/WallPaper"
for c in "${colours[@]}"; do
  convert -size 776x576 "xc:#$c" -bordercolor '#ff0000' -border 12 -type TrueColor \
    "BMP3:$work/Tockel/WallPaper/$c.bmp"
done

shot() { # file
  if [ "$mode" = x11 ]; then
    import -window root "$1" 2>/dev/null
  else
    "$python" "$here/kwin_shot.py" "$1" 2>>"$work/shot.log"
  fi
}
keep() { # name: the last screenshot kept under that name, when a folder was given
  [ -n "$shots" ] && [ -f "$work/now.png" ] && mkdir -p "$shots" \
    && cp "$work/now.png" "$shots/plasma-$mode-$1.png"
  return 0
}
# Which of the two pictures shows whole on screen, 1:1 and centred; empty with the reason on
# stderr when none does. The frame's box, its count of red pixels and the inner colour's count are
# all exact at 1:1.
framed_colour() {
  local box red inner c
  shot "$work/now.png" || { echo "no screenshot" >&2; return; }
  read -r box red < <(convert "$work/now.png" -fill black +opaque '#ff0000' -fill white \
    -opaque '#ff0000' -format '%@ %[fx:round(mean*w*h)]\n' info: 2>/dev/null)
  local want="800x600+$(((screen_w - 800) / 2))+$(((screen_h - 600) / 2))"
  if [ "$box" != "$want" ] || [ "$red" != 33024 ]; then
    echo "frame $box with $red red pixels, not $want with 33024" >&2
    return
  fi
  for c in "${colours[@]}"; do
    inner=$(convert "$work/now.png" -crop 776x576+$(((screen_w - 776) / 2))+$(((screen_h - 576) / 2)) \
      +repage -fill black +opaque "#$c" -fill white -opaque "#$c" -format '%[fx:round(mean*w*h)]' \
      info: 2>/dev/null)
    [ "$inner" = 446976 ] && { echo "$c"; return; }
  done
  echo "the frame holds neither picture whole" >&2
}
wait_picture() { # seconds [colour]: prints the colour shown once a (that) picture is whole
  local end=$((SECONDS + $1)) c
  while :; do
    c=$(framed_colour 2>"$work/frame-problem")
    [ -n "$c" ] && { [ -z "${2:-}" ] || [ "$c" = "$2" ]; } && { echo "$c"; return 0; }
    [ $SECONDS -ge $end ] && { cat "$work/frame-problem" >&2; return 1; }
    sleep 0.2
  done
}
setting() { # the Image and FillMode entries Plasma keeps for its desktops
  grep -hE '^(Image|FillMode)=' "$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" \
    2>/dev/null
}
wait_setting() { # seconds text: true once Plasma's file holds the text in an Image entry
  local end=$((SECONDS + $1))
  while [ $SECONDS -lt $end ]; do
    setting | grep -q "^Image=.*$2\$" && return 0
    sleep 0.3
  done
  return 1
}
item() { # Tockel's StatusNotifier item as "BUSNAME /PATH", once the watcher lists it
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(.*\)"$/\1/p' \
    | head -n 1 | sed 's|/| /|'
}
wait_item() { # seconds
  local end=$((SECONDS + $1)) i
  while [ $SECONDS -lt $end ]; do
    i=$(item)
    [ -n "$i" ] && { echo "$i"; return 0; }
    sleep 0.3
  done
  return 1
}

start_plasma() {
  session_spawn kded kded5
  session_spawn activities "$activities"
  session_spawn plasmashell plasmashell
}
stop_plasma() {
  session_stop plasmashell
  session_stop activities
  session_stop kded
}
start_tockel() {
  # The Wayland platform plugin leaves a small block behind in a library unloaded at exit, which
  # the leak check can neither name nor suppress; the other tests check the program's own leaks.
  if [ "$mode" = wayland ]; then
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" session_spawn tockel "$work/Tockel/Tockel"
  else
    session_spawn tockel "$work/Tockel/Tockel"
  fi
}

# True once plasmashell has drawn its panel along the bottom (it draws nothing before the panel,
# its desktop and the wallpaper are ready).
panel_drawn() {
  shot "$work/now.png" || return 1
  [ "$(convert "$work/now.png" -crop "1x1+20+$((screen_h - 20))" -depth 8 txt:- 2>/dev/null \
    | grep -o '#[0-9A-F]\{6\}' | head -n 1)" != "#000000" ]
}
wait_panel() { # seconds
  local end=$((SECONDS + $1))
  until panel_drawn; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.2
  done
}

# Phase 1: Plasma as at login, then Tockel with a change every 8 s.
start_plasma
session_wait_bus_name org.kde.plasmashell 30 || fail_now "plasmashell did not start"
wait_panel 60 || fail_now "plasmashell drew no panel within 60 s"
printf '[WallPaper]\nWheel Interval=8\n' >"$work/Tockel/cfg.ini"
start_tockel

first=$(wait_picture 30)
keep first
check "the picture lands 1:1, centred and whole" shown '[ -n "$first" ]'
second="${colours[0]}"
[ "$first" = "${colours[0]}" ] && second="${colours[1]}"
wait_setting 10 "/tmp.bmp"
was=$(setting | grep '^Image=')
check "the next picture, through the same file, lands 1:1 too" "" '[ -n "$first" ] && wait_picture 25 "$second" >/dev/null'
keep second
# Plasma writes its file a few seconds after a change.
end=$((SECONDS + 10))
while now=$(setting | grep '^Image='); [ "$now" = "$was" ] && [ $SECONDS -lt $end ]; do sleep 0.3; done
echo "$was" | sed 's/^/  setting before: /'
setting | sed 's/^/  setting now: /'
check "Plasma keeps tmp.bmp, centred, in the other spelling at the next change" setting \
  '[[ "$now" == *"/tmp.bmp"* ]] && [ "$now" != "$was" ] && setting | grep -q "^FillMode=6$"'
[ "$mode" = wayland ] && [ "${row[shown]}" = yes ] && row[scale]="2x: 800x600 on 800x600 pixels"

found=$(wait_item 20)
check "the StatusNotifier watcher lists Tockel's item" "" '[ -n "$found" ]'
read -r item_bus item_path <<<"$found"
# Where the icon is: the box of its orange rim (the colour Tockel draws it in) in the panel along
# the bottom.
icon_at=""
if [ "$mode" = x11 ]; then
  end=$((SECONDS + 20))
  while [ -z "$icon_at" ] && [ $SECONDS -lt $end ]; do
    import -window root "$work/tray.png" 2>/dev/null
    box=$(convert "$work/tray.png" -crop "${screen_w}x60+0+$((screen_h - 60))" +repage -fuzz 3% \
      -fill black +opaque '#C85A14' -fill white -opaque '#C85A14' -trim -format '%w %h %X %Y' info: \
      2>/dev/null)
    if [[ "$box" =~ ^([0-9]+)\ ([0-9]+)\ \+([0-9]+)\ \+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -lt 60 ] \
      && [ "${BASH_REMATCH[1]}" -ge 8 ]; then
      icon_at="$((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((screen_h - 60 + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))"
    else
      sleep 0.5
    fi
  done
  cp "$work/tray.png" "$work/now.png"
  keep tray
  check "the icon shows in Plasma's tray" icon '[ -n "$icon_at" ]'
else
  # No pointer on the virtual screen: the item's own calls, as the tray makes them.
  check "the icon's item is Tockel's" icon '[ -n "$found" ]'
fi

# KWin's windows on Wayland, through a KWin script whose output goes to KWin's log: one title a
# line; with a title, that window is closed instead.
kwin_script() { # [title to close]
  local id mark="tockel-$RANDOM$RANDOM"
  if [ -z "${1:-}" ]; then
    printf 'var all = workspace.clientList();\nfor (var i = 0; i < all.length; i++)\n    print("%s " + all[i].caption);\n' \
      "$mark" >"$work/kwin-script.js"
  else
    printf 'var all = workspace.clientList();\nfor (var i = 0; i < all.length; i++)\n    if (all[i].caption == %s) all[i].closeWindow();\n' \
      "$(printf '%s' "$1" | "$python" -c 'import json, sys; print(json.dumps(sys.stdin.read()))')" \
      >"$work/kwin-script.js"
  fi
  id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.loadScript "string:$work/kwin-script.js" "string:$mark" 2>/dev/null \
    | awk '/int32/ { print $2 }')
  [ -n "$id" ] || return 1
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start \
    >/dev/null 2>&1
  sleep 0.3
  dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.unloadScript "string:$mark" >/dev/null 2>&1
  grep -o "$mark .*" "$work/kwin.log" | sed "s/^$mark //; s/\"\$//"
}
kwin_titles() { kwin_script; }
kwin_close() { kwin_script "$1" >/dev/null; }

wait_window() { # title seconds: true once a window of that title shows
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    window_titles | grep -qx "$1" && return 0
    sleep 0.3
  done
  return 1
}
window_titles() {
  if [ "$mode" = x11 ]; then
    xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null
  else
    kwin_titles
  fi
}
close_window() { # title
  if [ "$mode" = x11 ]; then
    local w
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$w" ] && xdotool windowclose "$w" 2>/dev/null
  else
    kwin_close "$1"
  fi
  local end=$((SECONDS + 5))
  while window_titles | grep -qx "$1" && [ $SECONDS -lt $end ]; do sleep 0.3; done
}

if [ "$mode" = x11 ] && [ -n "$icon_at" ]; then
  # shellcheck disable=SC2086
  xdotool mousemove $icon_at click 1
else
  dbus-send --session --type=method_call --dest="$item_bus" "$item_path" \
    org.kde.StatusNotifierItem.Activate int32:0 int32:0
fi
check "one click on the icon opens Today Reminder" click 'wait_window "Today Reminder" 15'
close_window "Today Reminder"

# Plasma shows the item's exported menu itself: "Today's Reminders", then the popup's items.
if [ "$mode" = x11 ] && [ -n "$icon_at" ]; then
  # shellcheck disable=SC2086
  xdotool mousemove $icon_at click 3
  sleep 1.5
  import -window root "$work/now.png" 2>/dev/null
  keep menu
  xdotool key Down Down Return
else
  # What Plasma sends when an item of the exported menu is clicked.
  "$python" - "$item_bus" "$item_path" "Add A New Reminder" <<'PY'
import sys

import dbus

bus = dbus.SessionBus()
item = bus.get_object(sys.argv[1], sys.argv[2])
path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface="org.freedesktop.DBus.Properties")
menu = dbus.Interface(bus.get_object(sys.argv[1], path), "com.canonical.dbusmenu")


def find(node):
    ident, props, children = node
    if str(props.get("label", "")).replace("&", "") == sys.argv[3]:
        return ident
    for child in children:
        found = find(child)
        if found is not None:
            return found
    return None


ident = find(menu.GetLayout(0, -1, ["label"])[1])
menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
PY
fi
check "the menu's Add A New Reminder opens the add dialog" menu 'wait_window "Add A New Reminder" 15'
close_window "Add A New Reminder"

# Phase 2 (X11): a new profile whose plasmashell starts 10 s after Tockel, as at a slow login.
if [ "$mode" = x11 ]; then
  session_stop tockel
  stop_plasma
  rm -f "$XDG_CONFIG_HOME/plasma-org.kde.plasma.desktop-appletsrc" "$XDG_CONFIG_HOME/plasmashellrc"
  printf '[WallPaper]\nWheel Interval=60\n' >"$work/Tockel/cfg.ini"
  start_tockel
  sleep 10
  start_plasma
  session_wait_class plasmashell 30
  window=$(date +%s%N)
  wait_panel 60
  drawn=$(date +%s%N)
  keep drawn
  # Until the picture is whole, the middle of the screen shows black or the picture fading in from
  # black (no red, and no green in the blue one), never Plasma's own wallpaper.
  other=0
  shown=""
  while [ -z "$shown" ] && [ $(($(date +%s%N) - drawn)) -lt 6000000000 ]; do
    # The time of the screenshot itself, not of the reading of it that follows.
    at=$(date +%s%N)
    shown=$(framed_colour 2>/dev/null)
    middle=$(convert "$work/now.png" -crop "1x1+$((screen_w / 2))+$((screen_h / 2))" -depth 8 txt:- \
      2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1)
    [ -z "$shown" ] && ! [[ "$middle" =~ ^#00(00..|..00)$ ]] && other=$((other + 1))
  done
  took=$(((at - drawn) / 1000000))
  keep late
  echo "  plasmashell drew its desktop $(((drawn - window) / 1000000)) ms after its window appeared;" \
    "the picture was whole ${took} ms after that; screenshots with another picture: $other"
  check "plasmashell started 10 s after Tockel on a new profile shows the picture within 2 s" late \
    '[ -n "$shown" ] && [ "$took" -le 2000 ] && [ "$other" -eq 0 ]'
  [ "${row[late]}" = yes ] && row[late]="${took} ms"
  check "the new profile keeps tmp.bmp" "" 'wait_setting 10 "/tmp.bmp"'
fi

# E2E_FLASH=yes (X11, by hand: it costs about a minute) then changes the picture every 2 s and
# watches the middle of the screen for frames of any colour but the two pictures' and Plasma's
# cross-fade between them.
flash=n/a
if [ "$mode" = x11 ] && [ "${E2E_FLASH:-no}" = yes ]; then
  session_stop tockel
  printf '[WallPaper]\nWheel Interval=2\n' >"$work/Tockel/cfg.ini"
  start_tockel
  cc -O1 -o "$work/flash_probe" "$here/flash_probe.c" -lX11
  probe=$("$work/flash_probe" $((screen_w / 2)) $((screen_h / 2)) "${colours[0]}" "${colours[1]}" 20 120)
  echo "  $probe"
  read -r _ changes _ flash _ <<<"$probe"
  check "20 changes show no colour but the two pictures' and their cross-fade" "" \
    '[ "${changes:-0}" -ge 20 ] && [ "${flash:-1}" -eq 0 ]'
fi

session_stop tockel
echo "$passed passed, $failed failed"
echo "ROW | plasma $mode | ${row[icon]} | ${row[click]} | ${row[menu]} | ${row[shown]} | ${row[setting]} | ${row[late]} | ${row[scale]} | flash: ${flash}"
[ "$failed" -eq 0 ]
