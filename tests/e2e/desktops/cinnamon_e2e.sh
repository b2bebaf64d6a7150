#!/usr/bin/env bash
# Tockel on Cinnamon, on Xvfb with GLX, on a fresh profile: Cinnamon (window manager, panel and
# its XEmbed tray) starts, then Tockel, then cinnamon-settings-daemon's background plugin, as at a
# login where the background comes last. The picture must show whole within 2 s of the plugin's
# first drawing, and the next one through the same file; the setting must name tmp.bmp, in its two
# spellings in turns; the icon's left click opens today's list, its menu the add
# dialog.
#
#   cinnamon_e2e.sh APPDIR [SHOTDIR]
#
# The background plugin draws only once the session manager says the session runs: a stand-in
# (session_manager.py) says so. The last line is a table row: desktop, start order, icon, one
# click, menu item, picture on screen, setting, ms from the plugin's start and from its first
# drawing to the picture.
set -u
appdir="$(cd "$1" && pwd)"
shots="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=session.sh
source "$here/session.sh"
# shellcheck source=../lib.sh
source "$here/../lib.sh"
# shellcheck source=frames.sh
source "$here/frames.sh"

E2E_PREFIX="cinnamon: "
passed=0
failed=0
background=/usr/lib/x86_64-linux-gnu/cinnamon-settings-daemon/csd-background
[ -x "$background" ] || background=$(command -v csd-background)
for program in cinnamon "$background" Xvfb xdotool gsettings import convert; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is not installed"; exit 1; }
done
py=""
for candidate in python3 /usr/bin/python3; do
  "$candidate" -c 'import dbus, gi' 2>/dev/null && { py="$candidate"; break; }
done
[ -n "$py" ] || { echo "FAIL: no python3 with dbus and gi"; exit 1; }

work=$(mktemp -d)
procs=()
buses=()
cleanup() {
  local i log
  for ((i = ${#procs[@]} - 1; i >= 0; i--)); do session_kill_tree "${procs[$i]}"; done
  for i in "${buses[@]}"; do session_kill_tree "$i"; done
  if [ "$failed" -gt 0 ]; then
    for log in "$work"/*.log; do
      [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 30 "$log"; }
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

declare -A row=([icon]=no [click]=no [menu]=no [shown]=no [setting]=no)
mark() { # name key condition
  if eval "$3"; then
    ok "$1"
    [ -n "$2" ] && row[$2]=yes
  else
    bad "$1"
  fi
  return 0
}
spawn() { # label command...
  local label="$1"
  shift
  "$@" >>"$work/$label.log" 2>&1 &
  procs+=($!)
}

# Xvfb with GLX (Cinnamon composites with OpenGL, here in software).
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 +extension GLX \
  3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
procs+=($!)
read -r -t 20 number <"$work/displayfd" || { bad "Xvfb starts"; exit 1; }
export DISPLAY=":$number"

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" XDG_SESSION_TYPE=x11 \
  XDG_CURRENT_DESKTOP=X-Cinnamon GSETTINGS_BACKEND=dconf NO_AT_BRIDGE=1 GTK_USE_PORTAL=0 \
  LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY SESSION_MANAGER SWAYSOCK DESKTOP_SESSION QT_QPA_PLATFORM \
  QT_QPA_PLATFORMTHEME GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
session_start_bus system "unix:path=$work/run/system_bus"
export DBUS_SYSTEM_BUS_ADDRESS="$bus_address"
session_start_bus session "unix:path=$work/run/bus"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

# The application folder with two framed pictures, a blue and a green one, 624x424 each, the next
# one every 10 s.
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/WallPaper" "$work/Tockel/cfg.ini" "$work/Tockel/tmp"*.bmp
mkdir -p "$work/Tockel/WallPaper"
for c in 0000ff 00ff00; do
  framed_picture "$work/Tockel/WallPaper/$c.bmp" 600 400 "$c"
done
printf '[WallPaper]\nWheel Interval=10\n' >"$work/Tockel/cfg.ini"

spawn session-manager "$py" "$here/session_manager.py"
session_wait_bus_name org.gnome.SessionManager 10 || { bad "the session manager stand-in starts"; exit 1; }
spawn cinnamon cinnamon --replace --sm-disable
session_wait_bus_name org.Cinnamon 40 || { bad "Cinnamon starts"; exit 1; }
sleep 2

# The panel is at the bottom (40 pixels high): the frame is looked for above it.
above_panel="0 0 1280 750"
shot() { # name: the whole screen, kept when a folder for screenshots was given
  import -window root "$work/$1.png" 2>/dev/null
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/cinnamon-$1.png"
}
# Tockel's own small window in the tray, if it has one.
icon_window() {
  xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && echo "$w"
  done | head -n 1
}

# Cinnamon draws a new window a moment after mapping it: waits (at most 6 s) until the middle of
# the window with that title shows neither the background nor the picture.
wait_painted() { # title
  local w end=$((SECONDS + 6)) X Y WIDTH HEIGHT SCREEN WINDOW
  w=$(visible "$1")
  [ -n "$w" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  while [ $SECONDS -lt $end ]; do
    case "$(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" in
      '#000000' | '#0000FF' | '#00FF00' | '#FF0000' | '') sleep 0.3 ;;
      *) return 0 ;;
    esac
  done
  return 1
}

spawn tockel "$work/Tockel/Tockel"
tockel=${procs[-1]}
end=$((SECONDS + 30))
icon=""
until [ -n "$icon" ] || [ $SECONDS -ge $end ]; do
  icon=$(icon_window)
  [ -z "$icon" ] && sleep 0.3
done
mark "the icon is in the panel's tray" icon '[ -n "$icon" ]'
# Every value read is also kept in uris.txt, so that the values' order can be checked.
uri() { gsettings get org.cinnamon.desktop.background picture-uri | tee -a "$work/uris.txt"; }
setting1=$(uri)

# The background plugin, after Tockel: the picture Tockel stored shows within 2 s.
start=$(date +%s%N)
spawn background "$background"
# The plugin draws into the root window's pixmap: the first one it sets is its first drawing.
drawn=""
while [ -z "$drawn" ] && [ $(($(date +%s%N) - start)) -lt 20000000000 ]; do
  xprop -root _XROOTPMAP_ID 2>/dev/null | grep -q 'pixmap id' && drawn=$(date +%s%N)
  [ -z "$drawn" ] && sleep 0.05
done
echo "  the background plugin drew first $(((${drawn:-0} - start) / 1000000)) ms after its start"
# A quick look at the middle of the screen each time; the whole frame is checked on the shot where
# the picture's colour first shows. The time counts to the moment that shot was taken.
first=none
shown_at=""
while [ -z "$shown_at" ] && [ $(($(date +%s%N) - start)) -lt 20000000000 ]; do
  now=$(date +%s%N)
  import -window root "$work/frames.png" 2>/dev/null
  middle=$(convert "$work/frames.png" -crop 1x1+640+400 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}')
  case "$middle" in
    '#0000FF' | '#00FF00') shown_at=$now first=${middle#\#} ;;
  esac
done
[ -n "$shots" ] && mkdir -p "$shots" && cp "$work/frames.png" "$shots/cinnamon-frames.png"
result=$(frame_on "$work/frames.png" "$above_panel" "$first")
[ "$(echo "$result" | grep -c .)" -eq 1 ] || first=none
took=$(((${shown_at:-$(date +%s%N)} - start) / 1000000))
echo "  picture-uri before the background plugin: $setting1"
mark "the setting names tmp.bmp before the background plugin runs" "" \
  '[[ "${setting1//\/.\//\/}" == *"/Tockel/tmp.bmp'"'"'" ]]'
after_drawn=$(((${shown_at:-$(date +%s%N)} - ${drawn:-$start}) / 1000000))
echo "  the picture showed ${took} ms after the background plugin started, ${after_drawn} ms after its first drawing: $result"
mark "the background plugin started after Tockel shows the picture within 2 s of its first drawing" shown \
  '[ "$first" != none ] && [ -n "$drawn" ] && [ "$after_drawn" -le 2000 ]'
second=00FF00
[ "$first" = 00FF00 ] && second=0000FF
end=$((SECONDS + 25))
result=""
while [ $SECONDS -lt $end ]; do
  uri >/dev/null
  shot frames-next
  result=$(frame_on "$work/frames-next.png" "$above_panel" "$second")
  [ "$(echo "$result" | grep -c .)" -eq 1 ] && break
  sleep 0.5
done
echo "  next picture: $result"
mark "the next picture, through the same file, shows whole" "" '[ "$(echo "$result" | grep -c .)" -eq 1 ]'
uri >/dev/null
# The values one after the other, each once: both spellings of the same tmp.bmp, in turns.
uris=$(uniq "$work/uris.txt")
echo "$uris" | sed 's/^/  picture-uri: /'
plain=$(echo "$uris" | sed 's|/\./|/|' | sort -u)
mark "picture-uri names tmp.bmp, in its two spellings in turns" setting \
  '[ "$(echo "$uris" | grep -c .)" -ge 2 ] && [ "$(echo "$plain" | grep -c .)" -eq 1 ] && [[ "$plain" == *"/Tockel/tmp.bmp'"'"'" ]]'

if [ -n "$icon" ]; then
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  mark "a left click opens Today Reminder" click '[ -n "$(wait_for "Today Reminder" 15)" ]'
  wait_painted "Today Reminder"
  shot left
  w=$(visible "Today Reminder")
  [ -n "$w" ] && xdotool windowclose "$w" 2>/dev/null
  wait_gone "Today Reminder" 5
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 1.5
  shot menu
  xdotool key Down Return
  mark "the menu's Add A New Reminder opens the add dialog" menu \
    '[ -n "$(wait_for "Add A New Reminder" 15)" ]'
  wait_painted "Add A New Reminder"
  shot add
fi

# E2E_FLASH=yes (by hand: it costs two minutes) then changes the picture every 3 s (Cinnamon fades
# for one) and watches the middle of the screen for frames of any colour but the two pictures'.
flash=n/a
if [ "${E2E_FLASH:-no}" = yes ]; then
  session_kill_tree "$tockel"
  printf '[WallPaper]\nWheel Interval=3\n' >"$work/Tockel/cfg.ini"
  spawn tockel "$work/Tockel/Tockel"
  cc -O1 -o "$work/flash_probe" "$here/flash_probe.c" -lX11
  probe=$("$work/flash_probe" 640 400 0000ff 00ff00 20 150)
  echo "  $probe"
  read -r _ changes _ flash _ <<<"$probe"
  mark "20 changes show no colour but the two pictures'" "" \
    '[ "${changes:-0}" -ge 20 ] && [ "${flash:-1}" -eq 0 ]'
fi

echo "$passed passed, $failed failed"
echo "ROW | Cinnamon 5.6 X11 | Cinnamon, then Tockel, then the background plugin (fresh profile) | ${row[icon]} | ${row[click]} | ${row[menu]} | ${row[shown]} | ${row[setting]} | ${took} ms from its start, ${after_drawn} ms from its first drawing | flash: ${flash}"
[ "$failed" -eq 0 ]
