#!/usr/bin/env bash
# End to end with a StatusNotifier-only tray host that starts after the program, on a private
# session bus: the item registers once the host is there, its Menu is a real exported menu whose
# items work, Activate opens today's list and is answered at once (also while the list is open),
# a restarted host gets the item again, and "exit" from the exported menu ends the program.
# Needs DISPLAY (the test command starts Xvfb), dbus-daemon, python3 with dbus and gi, xdotool.
set -u
appdir="$1"
here="$(cd "$(dirname "$0")" && pwd)"
passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY"; echo "0 passed, 1 failed"; exit 1; }
py=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import dbus, gi' 2>/dev/null; then py="$candidate"; break; fi
done
[ -n "$py" ] || { echo "FAIL: no python3 with dbus and gi"; echo "0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
pids=()
buspid=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "$buspid" ] && kill "$buspid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private application folder with no pictures and no reminders: nothing opens by itself.
cp -r "$appdir" "$work/Tockel"
rm -f "$work/Tockel/WallPaper/"* "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
sqlite3 "$work/Tockel/DB1.MDB" "delete from TaskAlarm;"
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent

# The private session bus.
{ read -r address; read -r buspid; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS="$address"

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
sleep 17
check "the program waits for a tray host" 'kill -0 "$tockel" 2>/dev/null && [ ! -s "$items" ]'
check "the program says that it found no tray" 'grep -q "no system tray found" "$work/tockel.log"'
start_host
wait_item 1 20
check "the item registers with a host that started after the program" '[ -s "$items" ]'
item=$(tail -n 1 "$items")

menu=$(sni menu "$item" 2>&1 | tr '\n' '|')
check "the item exports its menu, items in order" \
  '[ "$menu" = "Add A New Reminder|Reminder Review|-|Options|-|Hide This PopMenu|-|About|-|exit|" ]'
[ "$menu" = "Add A New Reminder|Reminder Review|-|Options|-|Hide This PopMenu|-|About|-|exit|" ] ||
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
end=$((SECONDS + 20))
while kill -0 "$tockel" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.3; done
if kill -0 "$tockel" 2>/dev/null; then
  bad "\"exit\" from the exported menu ends the program"
else
  ok "\"exit\" from the exported menu ends the program"
  wait "$tockel" 2>/dev/null
  rc=$?
  check "the program ends with code 0" '[ "$rc" -eq 0 ]'
fi

if [ "$failed" -gt 0 ]; then
  echo "--- program output"
  cat "$work/tockel.log"
  echo "--- host output"
  cat "$work/host.log"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
