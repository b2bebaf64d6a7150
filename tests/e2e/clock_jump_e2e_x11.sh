#!/usr/bin/env bash
# End to end on the real program under X: the clock jumps three hours forward while the program
# runs (as after a suspend), and the reminders of the skipped minutes are raised afterwards, oldest
# first, each once; one from before the start and one after the jump's end are not. The program's
# clocks come from libfaketime, which rereads its setting from a file that this script rewrites;
# after the start they run ten times as fast, so that the due checks, a minute apart, come every six
# seconds.
# Needs DISPLAY (the test command starts Xvfb), xdotool, ImageMagick, sqlite3 and faketime.
set -u
appdir="$1"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_need_display
e2e_begin

# A private application folder: no wallpaper pictures, so only reminders change the root window.
e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"*
program="$work/Tockel/Tockel"
preload=$(e2e_faketime_preload "$program")
[ -n "$preload" ] || { echo "FAIL: libfaketime is not installed"; echo "0 passed, 1 failed"; exit 1; }
# Flat pictures of colours drawn for this run, so that a wallpaper left on the display by an
# earlier run cannot pass for one of them.
first_colour=$(printf '#%02X%02X%02X' $((RANDOM % 96 + 160)) $((RANDOM % 64)) $((RANDOM % 96)))
second_colour=$(printf '#%02X%02X%02X' $((RANDOM % 64)) $((RANDOM % 96)) $((RANDOM % 96 + 160)))
convert -size 1000x800 "xc:$first_colour" "BMP3:$work/first.bmp"
convert -size 1000x800 "xc:$second_colour" "BMP3:$work/second.bmp"
convert -size 1000x800 xc:'#00ff00' "BMP3:$work/green.bmp"
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM
# No session bus: one started on demand would inherit the faked clock and never answer.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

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
rate=10
echo "+0" >"$offset"
e2e_gst_registry
# The wall clock and the monotonic clock that drives the timers move together: the jump makes the
# pending check due at once, and what it covers comes from the wall clock alone.
started=$(date +%s%3N)
LD_PRELOAD="$preload" FAKETIME_TIMESTAMP_FILE="$offset" FAKETIME_CACHE_DURATION=1 \
  "$program" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)
# The program's clock in milliseconds, once it runs fast: counted from the start.
fake_now_ms() { echo $((started + ($(date +%s%3N) - started) * rate)); }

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
shown=$(date +%s%3N)
check "today's list opens at start-up" '[ -n "$list" ]'
# From now on (the start-up sound has opened, whose time-out a fast clock would shorten) the
# program's clocks run ten times as fast.
echo "+0 x$rate" >"$offset"
[ -n "$list" ] && press_in "$list" Escape
wait_gone "Today Reminder" 10

# The first due check comes a minute of the program's clock after the start and covers its own
# minute only. Once it has run (80 of the program's seconds after the list showed), the clock jumps
# three hours forward.
while [ "$(fake_now_ms)" -lt $((shown + 80000)) ]; do sleep 0.2; done
check "no box before the jump" '[ -z "$(visible Tockel)" ]'
echo "+10800 x$rate" >"$offset"

# The next check raises the skipped minutes' reminders, oldest first.
box=$(wait_for "Tockel" 60)
check "the first skipped minute's box shows after the jump" '[ -n "$box" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10
check "its picture becomes the wallpaper once its box is closed" 'wallpaper_is "$first_colour" 20'
box=$(wait_for "Tockel" 15)
check "the second skipped minute's box follows" '[ -n "$box" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10
check "the second one's picture follows" 'wallpaper_is "$second_colour" 20'
check "nothing before the start or after the jump's end is raised" '[ -z "$(wait_for Tockel 8)" ]'
check "the program still runs" 'kill -0 "$tockel" 2>/dev/null'

e2e_end "$work/tockel.log"
