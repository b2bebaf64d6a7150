#!/usr/bin/env bash
# End to end on Wayland: headless sway, whose bar (swaybar, a StatusNotifier watcher and host)
# starts 10 seconds after the program. The item registers with it; today's list, the popup menu and
# a dialog opened from the exported menu float instead of being tiled, and name their application
# "Tockel"; "exit" ends the program.
# sway does not run as root: as root, the whole test runs as the unprivileged user "nobody".
# Needs sway, qt6-wayland, dbus-daemon and python3 with dbus and gi. Exit code 77: sway missing.
set -u
appdir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
command -v sway >/dev/null || { echo "sway is not installed"; exit 77; }

# shellcheck source=lib.sh
source "$here/lib.sh"
e2e_as_nobody "$here/sway_tray_e2e.sh" "$appdir" "$here/sni_host.py"
py=""
for candidate in python3 /usr/bin/python3; do
  if "$candidate" -c 'import dbus, gi' 2>/dev/null; then py="$candidate"; break; fi
done
[ -n "$py" ] || { echo "FAIL: no python3 with dbus and gi"; echo "0 passed, 1 failed"; exit 1; }
e2e_begin

e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"*
e2e_private_home
export XDG_SESSION_TYPE=wayland WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM SESSION_MANAGER SWAYSOCK
e2e_session_bus

# sway starts the bar at once; this one comes 10 seconds later, as a panel late at login.
printf '#!/bin/sh\nsleep 10\nexec swaybar "$@"\n' >"$work/late-bar"
chmod +x "$work/late-bar"
cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800
xwayland disable
bar {
    swaybar_command $work/late-bar
    status_command echo tockel
}
CONF
e2e_start_sway "$work/sway.conf"

# The Wayland platform plugin leaves 128 bytes behind in a library unloaded at exit, which the leak
# check can neither name nor suppress; leaks of the program itself are checked by the other tests.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$work/Tockel/Tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)

registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | grep -o '":[0-9.]*/StatusNotifierItem"' | tr -d '"' | head -n 1
}
item=""
for i in $(seq 1 100); do
  item=$(registered)
  [ -n "$item" ] && break
  sleep 0.3
done
check "the item registers with swaybar, started after the program" '[ -n "$item" ]'
item="${item%%/*} /StatusNotifierItem"
sni() { "$py" "$here/sni_host.py" "$@"; }
# "floating" or "tiled" for the window with that title, or nothing while there is none.
placement() {
  swaymsg -t get_tree | "$py" -c '
import json, sys
def walk(node, floating):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        print("floating" if floating else "tiled")
    for child in node.get("nodes", []):
        walk(child, floating)
    for child in node.get("floating_nodes", []):
        walk(child, True)
walk(json.load(sys.stdin), False)' "$1" | head -n 1
}
# The application id sway shows for the window with that title.
app_of() {
  swaymsg -t get_tree | "$py" -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        print(node.get("app_id"))
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1" | head -n 1
}
wait_placement() { # title seconds
  local end=$((SECONDS + $2)) p
  while [ $SECONDS -lt $end ]; do
    p=$(placement "$1")
    [ -n "$p" ] && { echo "$p"; return 0; }
    sleep 0.3
  done
  return 1
}

answer=$(sni activate "$item" 2>&1)
check "Activate is answered" '[ "$answer" = answered ]'
list=$(wait_placement "Today Reminder" 20)
check "today's list opens and floats" '[ "$list" = floating ]'
# A copied application folder has no desktop entry installed: its windows name the program.
app=$(app_of "Today Reminder")
echo "  application id: $app"
check "the windows' application is Tockel" '[ "$app" = Tockel ]'
answer=$(sni context "$item" 2>&1)
popup=$(wait_placement "Tockel" 20)
check "the popup menu opens and floats" '[ "$popup" = floating ]'
answer=$(sni click "$item" "Add A New Reminder" 2>&1)
dialog=$(wait_placement "Add A New Reminder" 20)
check "the add dialog opens from the exported menu and floats" '[ "$dialog" = floating ]'

answer=$(sni click "$item" "exit" 2>&1)
if ! wait_end "$tockel" 20; then
  bad "\"exit\" from the exported menu ends the program"
else
  ok "\"exit\" from the exported menu ends the program"
  wait "$tockel" 2>/dev/null
  rc=$?
  check "the program ends with code 0" '[ "$rc" -eq 0 ]'
fi

[ "$failed" -gt 0 ] && tail -n 30 "$work/sway.log" >"$work/sway-tail.log"
e2e_end "$work/tockel.log" "$work/sway-tail.log"
