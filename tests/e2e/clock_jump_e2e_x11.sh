#!/usr/bin/env bash
# End to end on the real program under X: the clock jumps three hours forward while the program
# runs (as after a suspend), and the reminders of the skipped minutes are raised afterwards, oldest
# first, each once; one from before the start and one after the jump's end are not. The program's
# clock comes from libfaketime, which rereads its offset from a file that this script rewrites.
# Needs DISPLAY (the test command starts Xvfb), xdotool, ImageMagick, sqlite3 and faketime.
set -u
appdir="$1"
passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY"; echo "0 passed, 1 failed"; exit 1; }
faketime_lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1)
[ -n "$faketime_lib" ] || { echo "FAIL: libfaketime is not installed"; echo "0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private application folder: no wallpaper pictures, so only reminders change the root window.
cp -r "$appdir" "$work/Tockel"
rm -f "$work/Tockel/WallPaper/"* "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
# Flat pictures of colours drawn for this run, so that a wallpaper left on the display by an
# earlier run cannot pass for one of them.
first_colour=$(printf '#%02X%02X%02X' $((RANDOM % 96 + 160)) $((RANDOM % 64)) $((RANDOM % 96)))
second_colour=$(printf '#%02X%02X%02X' $((RANDOM % 64)) $((RANDOM % 96)) $((RANDOM % 96 + 160)))
convert -size 1000x800 "xc:$first_colour" "BMP3:$work/first.bmp"
convert -size 1000x800 "xc:$second_colour" "BMP3:$work/second.bmp"
convert -size 1000x800 xc:'#00ff00' "BMP3:$work/green.bmp"
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM
# No session bus: one started on demand would inherit the faked clock and never answer.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent

# Reminders relative to the real start: two inside the three skipped hours, one before the start
# and one after the jump's end. A once reminder early today opens today's list at start-up, which
# tells when the program's minute timer began.
now=$(date +%s)
at() { date -d "@$((now + $1))" '+%Y-%m-%d %H:%M:00'; }
marker="$(date '+%Y-%m-%d') 00:00:00"
[ "$(date '+%H%M')" -lt 0005 ] && marker="$(date '+%Y-%m-%d') 23:59:00"
db="$work/Tockel/DB1.MDB"
add() { # table title time picture
  sqlite3 "$db" "insert into $1(Title,Task,AlarmTime,voice,picture) values('$2','task','$3','','$4');"
}
add TaskAlarm "marker" "$marker" ""
add TaskAlarm "before the start" "$(at -600)" "$work/green.bmp"
add TaskAlarm "skipped first" "$(at 3600)" "$work/first.bmp"
add Everyday "skipped second" "$(at 7200)" "$work/second.bmp"
add TaskAlarm "after the jump" "$(at 18000)" "$work/green.bmp"

offset="$work/offset"
echo "+0" >"$offset"
# An instrumented build needs its sanitizer runtime loaded before libfaketime.
preload="$faketime_lib"
asan=$(ldd "$work/Tockel/Tockel" 2>/dev/null | grep -o '/[^ ]*libasan[^ ]*' | head -n 1)
[ -n "$asan" ] && preload="$asan $faketime_lib"
# Only the wall clock moves: the monotonic clock that drives the timers goes on, as in a suspend.
# GStreamer scans its plugins in the process itself: a scanner child would inherit the preloads.
LD_PRELOAD="$preload" FAKETIME_TIMESTAMP_FILE="$offset" FAKETIME_NO_CACHE=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 GST_REGISTRY_FORK=no \
  "$work/Tockel/Tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
wait_for() { # name seconds
  local end=$((SECONDS + $2)) w
  while [ $SECONDS -lt $end ]; do
    w=$(visible "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.3
  done
  return 1
}
wait_gone() { # name seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -z "$(visible "$1")" ] && return 0
    sleep 0.3
  done
  return 1
}
press_in() { # window key: keyboard focus follows the pointer without a window manager
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
  xdotool key "$2"
}
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }
eval "$(xdotool getdisplaygeometry --shell)"
screen_w=$WIDTH screen_h=$HEIGHT
# A point of the centred picture that no box covers: near its top left corner.
wallpaper_is() { # colour seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ "$(pixel $((screen_w / 2 - 480)) $((screen_h / 2 - 380)))" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

list=$(wait_for "Today Reminder" 30)
started=$SECONDS
check "today's list opens at start-up" '[ -n "$list" ]'
[ -n "$list" ] && press_in "$list" Escape
wait_gone "Today Reminder" 10

# The first due check comes a minute after the start and covers its own minute only. Once it has
# run, the clock jumps three hours forward.
while [ $((SECONDS - started)) -lt 66 ]; do sleep 1; done
check "no box before the jump" '[ -z "$(visible Tockel)" ]'
echo "+10800" >"$offset"

# The next check, at most a minute later, raises the skipped minutes' reminders, oldest first.
box=$(wait_for "Tockel" 75)
check "the first skipped minute's box shows after the jump" '[ -n "$box" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10
check "its picture becomes the wallpaper once its box is closed" 'wallpaper_is "$first_colour" 5'
box=$(wait_for "Tockel" 15)
check "the second skipped minute's box follows" '[ -n "$box" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10
check "the second one's picture follows" 'wallpaper_is "$second_colour" 5'
check "nothing before the start or after the jump's end is raised" '[ -z "$(wait_for Tockel 8)" ]'
check "the program still runs" 'kill -0 "$tockel" 2>/dev/null'

if [ "$failed" -gt 0 ]; then
  echo "--- program output"
  cat "$work/tockel.log"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
