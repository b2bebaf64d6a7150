#!/usr/bin/env bash
# Commands to the running copy, end to end under X with a tray host: a second start with an option
# opens its window in the first copy and exits 0 within a second, the icon stays one; --exit ends
# the copy; an option with no copy running starts one that does it; without any tray host the
# program keeps running, says once how to reach it, and its commands still work.
# Arguments: the application folder and a fresh database. Needs DISPLAY, trayer, xdotool.
set -u
appdir="$1"
freshdb="$2"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_need_display
e2e_begin

# A private application folder with no reminders, so no list opens at start-up.
e2e_app_folder "$appdir"
cp "$freshdb" "$work/Tockel/DB1.MDB"
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
program="$work/Tockel/Tockel"

copies() { pgrep -fc "^$program" 2>/dev/null || true; }
# Runs the program with an option, the time it took in milliseconds in $took, its code in $rc.
command_run() {
  local start
  start=$(date +%s%N)
  "$program" "$@" >>"$work/second.log" 2>&1
  rc=$?
  took=$((($(date +%s%N) - start) / 1000000))
}

trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
tray=$!
pids+=($tray)
sleep 2

"$program" >"$work/tockel.log" 2>&1 &
first=$!
pids+=($first)
started=$SECONDS
check "the first copy shows its icon" 'wait_tray_icon 15 >/dev/null'

# The add dialog ignores Escape, so it comes last and stays open for --exit.
for row in "review|Reminder Review" "options|Options" "today|Today Reminder" "about|About" \
  "add|Add A New Reminder"; do
  option="${row%%|*}"
  title="${row#*|}"
  command_run "--$option"
  check "--$option: the second start exits 0" '[ "$rc" -eq 0 ]'
  check "--$option: the second start ends within a second (took ${took} ms)" '[ "$took" -lt 1000 ]'
  window=$(wait_for "$title" 15)
  check "--$option: the first copy opens \"$title\"" '[ -n "$window" ]'
  check "--$option: still one copy and one icon" '[ "$(copies)" -eq 1 ] && [ "$(tray_icons | wc -l)" -eq 1 ]'
  [ "$option" = add ] && break
  [ -n "$window" ] && press_in "$window" Escape
  check "--$option: the window closes" 'wait_gone "$title" 10'
done

# With a tray host there is nothing to say about reaching the program without one.
while [ $((SECONDS - started)) -lt 17 ]; do sleep 0.5; done
check "with a tray host the copy says nothing about a missing tray" '! grep -q "no system tray" "$work/tockel.log"'

# --exit ends the copy, also while one of its dialogs (the add dialog) is open.
command_run --exit
check "--exit: the second start exits 0" '[ "$rc" -eq 0 ]'
check "--exit: the running copy ends" 'wait_end $first 20'
wait $first
check "--exit: the running copy ends with code 0" '[ $? -eq 0 ]'
check "--exit: its icon is gone" '[ -z "$(tray_icons)" ]'
check "--exit with no copy running starts none" '"$program" --exit && [ "$(copies)" -eq 0 ]'

# An option with no copy running: the copy starts as usual and then does it.
"$program" --add >"$work/tockel.log" 2>&1 &
first=$!
pids+=($first)
window=$(wait_for "Add A New Reminder" 30)
check "--add with no copy running opens the add dialog" '[ -n "$window" ]'
check "that copy shows its icon" 'wait_tray_icon 15 >/dev/null'
command_run --exit
check "and --exit ends it" 'wait_end $first 20'

# No tray host at all: the copy keeps running, says once how to reach it, and takes commands.
kill $tray
wait $tray 2>/dev/null
sleep 1
"$program" >"$work/notray.log" 2>&1 &
first=$!
pids+=($first)
# It says so after waiting 15 seconds for a host.
end=$((SECONDS + 40))
while ! grep -q "no system tray found" "$work/notray.log" && [ $SECONDS -lt $end ]; do sleep 0.5; done
check "without a tray host the copy keeps running" 'kill -0 $first 2>/dev/null'
check "it says once how to reach it" '[ "$(grep -c "no system tray found" "$work/notray.log")" -eq 1 ] && grep -q -- "--today" "$work/notray.log"'
command_run --today
window=$(wait_for "Today Reminder" 15)
check "--today still opens today's list" '[ "$rc" -eq 0 ] && [ -n "$window" ]'
[ -n "$window" ] && press_in "$window" Escape
wait_gone "Today Reminder" 10
command_run --exit
check "--exit still ends it" 'wait_end $first 20'

e2e_end "$work/tockel.log" "$work/notray.log" "$work/second.log"
