#!/usr/bin/env bash
# End to end on the real program under X with a real tray host: the start-up list, the wallpaper
# on the root window, the tray icon and its two buttons, a once reminder raised in its minute, and
# "exit" from the menu. The program's clocks soon run ten times as fast (libfaketime), so that its
# due checks, a minute apart, come every six seconds. Needs DISPLAY (the test command starts Xvfb),
# trayer, xdotool, ImageMagick, sqlite3 and faketime.
set -u
appdir="$1"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_need_display
e2e_begin

# A private application folder with one known picture: a red 200 x 100 bitmap.
e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"*
convert -size 200x100 xc:'#ff0000' "BMP3:$work/Tockel/WallPaper/red.bmp"
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM
# No session bus: one started on demand would inherit the faked clock.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
program="$work/Tockel/Tockel"
preload=$(e2e_faketime_preload "$program")
[ -n "$preload" ] || { echo "FAIL: libfaketime is not installed"; echo "0 passed, 1 failed"; exit 1; }

# A once reminder early today opens today's list at start-up; the due checks, which go on from
# their first minute, never come back to it.
marker="$(date '+%Y-%m-%d') 00:00:00"
[ "$(date '+%H%M')" -lt 0005 ] && marker="$(date '+%Y-%m-%d') 23:59:00"
db="$work/Tockel/DB1.MDB"
sqlite3 "$db" "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values('marker','task','$marker','','');"

# The program's clocks come from libfaketime, which rereads its setting from a file. They start at
# the real time and speed; once today's list showed (after the start-up sound has opened, whose
# time-out a fast clock would shorten) they run ten times as fast, counted from the start.
e2e_gst_registry
offset="$work/offset"
rate=10
fake_now() { echo $(((started + ($(date +%s%3N) - started) * rate) / 1000)); }
run_faked() {
  echo "+0" >"$offset"
  started=$(date +%s%3N)
  LD_PRELOAD="$preload" FAKETIME_TIMESTAMP_FILE="$offset" FAKETIME_CACHE_DURATION=1 \
    "$program" >>"$work/tockel.log" 2>&1 &
  tockel=$!
  pids+=($tockel)
}

trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
sleep 2
run_faked

# Start-up: reminders fall on today, so today's list opens by itself.
list=$(wait_for "Today Reminder" 30)
check "the list window opens at start-up" '[ -n "$list" ]'
echo "+0 x$rate" >"$offset"

[ -n "$list" ] && press_in "$list" Escape
check "the list window closes" 'wait_gone "Today Reminder" 10'

# The wallpaper action ran before the list opened: the red picture centred on the black root.
eval "$(xdotool getdisplaygeometry --shell)"
check "the root window shows the picture centred" '[ "$(pixel $((WIDTH / 2)) $((HEIGHT / 2)))" = "#FF0000" ]'
check "the root window is black around the picture" '[ "$(pixel 5 $((HEIGHT - 5)))" = "#000000" ]'

# The tray icon is the only client of trayer.
tray=$(xdotool search --class trayer 2>/dev/null | head -n 1)
icon=""
[ -n "$tray" ] && icon=$(wait_tray_icon 10)
check "the tray icon appears" '[ -n "$icon" ]'

click_icon() { # button
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}
exit_from_menu() { # right click, then "exit", the last item (Up from no current item); waits for the end
  click_icon 3
  sleep 1
  xdotool key Up Return
  wait_end "$tockel" 20
}
if [ -n "$icon" ]; then
  click_icon 1
  list=$(wait_for "Today Reminder" 15)
  check "a left click opens today's list" '[ -n "$list" ]'
  [ -n "$list" ] && press_in "$list" Escape
  wait_gone "Today Reminder" 10
fi

# A once reminder about two minutes ahead of the program's clock: its first check has run by then, and
# the checks after it cover every minute up to it. It is raised in a box titled Tockel.
at=$(date -d "@$(($(fake_now) + 130))" '+%Y-%m-%d %H:%M:00')
sqlite3 "$db" "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values('E2E title','E2E task','$at','','');"
box=$(wait_for "Tockel" 60)
check "the once reminder is raised within its minute" '[ -n "$box" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10

if [ -n "$icon" ]; then
  exit_from_menu
  check "exit from the menu ends the program" '! kill -0 "$tockel" 2>/dev/null'
  wait "$tockel" 2>/dev/null
  rc=$?
  check "the program ends with code 0" '[ "$rc" -eq 0 ]'
  check "the icon is gone" '[ -z "$(xdotool search --onlyvisible --classname Tockel 2>/dev/null)" ]'
fi

# The next start comes before the tray host (as at login, before the panel): the icon appears once
# the host does. Then "exit" while the start-up list is still open ends the program too.
kill "${pids[0]}" 2>/dev/null
run_faked
list=$(wait_for "Today Reminder" 30)
check "the list opens again at the next start" '[ -n "$list" ]'
sleep 2
trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
icon=$(wait_tray_icon 10)
check "the icon appears when a tray host starts later" '[ -n "$icon" ]'
if [ -n "$icon" ] && [ -n "$list" ]; then
  exit_from_menu
  check "exit from the menu over the open list ends the program" '! kill -0 "$tockel" 2>/dev/null'
else
  bad "exit from the menu over the open list ends the program (no icon or list)"
fi

e2e_end "$work/tockel.log"
