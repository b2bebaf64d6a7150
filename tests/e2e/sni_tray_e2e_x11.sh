#!/usr/bin/env bash
# End to end with a StatusNotifier-only tray host that starts after the program, on a private
# session bus: the item registers once the host is there, its Menu is a real exported menu whose
# items work, Activate opens today's list and is answered at once (also while the list is open),
# a restarted host gets the item again, and "exit" from the exported menu ends the program.
# Needs DISPLAY (the test command starts Xvfb), dbus-daemon, python3 with dbus and gi, xdotool.
set -u
appdir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=lib.sh
source "$here/lib.sh"
e2e_need_display
py=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import dbus, gi' 2>/dev/null; then py="$candidate"; break; fi
done
[ -n "$py" ] || { echo "FAIL: no python3 with dbus and gi"; echo "0 passed, 1 failed"; exit 1; }
e2e_begin

# A private application folder with no pictures and no reminders: nothing opens by itself.
e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"*
sqlite3 "$work/Tockel/DB1.MDB" "delete from TaskAlarm;"
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
e2e_session_bus

items="$work/items"
: >"$items"
start_host() {
  "$py" "$here/sni_host.py" serve "$items" >>"$work/host.log" 2>&1 &
  host=$!
  pids+=($host)
}
wait_item() { # count seconds: until the host has seen that many registrations
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ "$(wc -l <"$items")" -ge "$1" ] && return 0
    sleep 0.3
  done
  return 1
}
sni() { "$py" "$here/sni_host.py" "$@"; }

"$work/Tockel/Tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)

# The host comes well after the program (as a panel that starts late at login), and after the
# program has said that it found no tray (at 15 seconds): saying so must not give the tray up.
end=$((SECONDS + 40))
while ! grep -q "no system tray found" "$work/tockel.log" && [ $SECONDS -lt $end ]; do sleep 0.5; done
check "the program waits for a tray host" 'kill -0 "$tockel" 2>/dev/null && [ ! -s "$items" ]'
check "the program says that it found no tray" 'grep -q "no system tray found" "$work/tockel.log"'
start_host
wait_item 1 20
check "the item registers with a host that started after the program" '[ -s "$items" ]'
item=$(tail -n 1 "$items")

menu=$(sni menu "$item" 2>&1 | tr '\n' '|')
menu_wanted="Today's Reminders|-|Add A New Reminder|Reminder Review|-|Options|-|Hide This PopMenu|-|About|-|exit|"
check "the item exports its menu, today's list first, items in order" \
  '[ "$menu" = "$menu_wanted" ]'
[ "$menu" = "$menu_wanted" ] ||
  echo "menu seen: $menu"

answer=$(sni click "$item" "Add A New Reminder" 2>&1)
check "a click on an exported item is answered" '[ "$answer" = answered ]'
dialog=$(wait_for "Add A New Reminder" 20)
check "\"Add A New Reminder\" from the exported menu opens the add dialog" '[ -n "$dialog" ]'
[ -n "$dialog" ] && press_in "$dialog" alt+c # its "&Close" button; Escape does not close it
check "the add dialog closes" 'wait_gone "Add A New Reminder" 10'

answer=$(sni click "$item" "About" 2>&1)
about=$(wait_for "About" 20)
check "\"About\" from the exported menu opens the about box" '[ -n "$about" ]'
[ -n "$about" ] && press_in "$about" Escape
wait_gone "About" 10

answer=$(sni activate "$item" 2>&1)
check "Activate is answered" '[ "$answer" = answered ]'
list=$(wait_for "Today Reminder" 20)
check "Activate opens today's list" '[ -n "$list" ]'
answer=$(sni activate "$item" 2>&1)
check "Activate is answered while the list is open" '[ "$answer" = answered ]'
sleep 1
lists=$(xdotool search --onlyvisible --name '^Today Reminder$' 2>/dev/null | wc -l)
check "a second Activate opens no second list" '[ "$lists" -eq 1 ]'
[ -n "$list" ] && press_in "$list" Escape
check "the list closes" 'wait_gone "Today Reminder" 10'

# A host that draws no menu of its own asks for the program's popup.
answer=$(sni context "$item" 2>&1)
check "ContextMenu is answered" '[ "$answer" = answered ]'
popup=""
for i in $(seq 1 20); do
  popup=$(xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$HEIGHT" -ge 100 ] && [ "$WIDTH" -ge 100 ] && echo "$w"; done | head -n 1)
  [ -n "$popup" ] && break
  sleep 0.3
done
check "ContextMenu pops the program's own menu up" '[ -n "$popup" ]'
xdotool key Escape

# The host restarts (a panel restart): the item registers again.
kill "$host"
wait "$host" 2>/dev/null
before=$(wc -l <"$items")
start_host
wait_item $((before + 1)) 20
check "a restarted host gets the item again" '[ "$(wc -l <"$items")" -gt "$before" ]'
item=$(tail -n 1 "$items")

answer=$(sni click "$item" "exit" 2>&1)
check "\"exit\" from the exported menu is answered" '[ "$answer" = answered ]'
if ! wait_end "$tockel" 20; then
  bad "\"exit\" from the exported menu ends the program"
else
  ok "\"exit\" from the exported menu ends the program"
  wait "$tockel" 2>/dev/null
  rc=$?
  check "the program ends with code 0" '[ "$rc" -eq 0 ]'
fi

e2e_end "$work/tockel.log" "$work/host.log"
