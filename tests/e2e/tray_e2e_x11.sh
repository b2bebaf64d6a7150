#!/usr/bin/env bash
# End to end on the real program under X with a real tray host: the start-up list, the wallpaper
# on the root window, the tray icon and its two buttons, a once reminder raised in its minute, and
# "exit" from the menu. Needs DISPLAY (the test command starts Xvfb), trayer, xdotool, ImageMagick.
set -u
appdir="$1"
passed=0
failed=0
ok() { echo "PASS: $1"; passed=$((passed + 1)); }
bad() { echo "FAIL: $1"; failed=$((failed + 1)); }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

[ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY"; echo "0 passed, 1 failed"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A private application folder with one known picture: a red 200 x 100 bitmap.
cp -r "$appdir" "$work/Tockel"
rm -f "$work/Tockel/WallPaper/"* "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
convert -size 200x100 xc:'#ff0000' "BMP3:$work/Tockel/WallPaper/red.bmp"
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
# No sound device here: ALSA's null device plays the sounds silently.
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent

# Once reminders for the minutes around the first due check (a minute after start, give or take
# the start-up time): exactly one of them falls in the check's minute, wherever minutes turn.
now=$(date +%s)
m1=$(date -d "@$((now + 50))" '+%Y-%m-%d %H:%M:00')
m2=$(date -d "@$((now + 75))" '+%Y-%m-%d %H:%M:00')
sqlite3 "$work/Tockel/DB1.MDB" \
  "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values('E2E title','E2E task','$m1','','');"
[ "$m2" != "$m1" ] && sqlite3 "$work/Tockel/DB1.MDB" \
  "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values('E2E title','E2E task','$m2','','');"

trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
sleep 2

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
find_icon() { # the program's small window inside the tray host, waited for up to 10 seconds
  local i w
  for i in $(seq 1 20); do
    w=$(xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
      eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" -le 64 ] && echo "$w"; done | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1; }

# Start-up: reminders fall on today, so today's list opens by itself.
list=$(wait_for "Today Reminder" 30)
check "the list window opens at start-up" '[ -n "$list" ]'

[ -n "$list" ] && press_in "$list" Escape
check "the list window closes" 'wait_gone "Today Reminder" 10'

# The wallpaper action ran before the list opened: the red picture centred on the black root.
eval "$(xdotool getdisplaygeometry --shell)"
check "the root window shows the picture centred" '[ "$(pixel $((WIDTH / 2)) $((HEIGHT / 2)))" = "#FF0000" ]'
check "the root window is black around the picture" '[ "$(pixel 5 $((HEIGHT - 5)))" = "#000000" ]'

# The tray icon is the only client of trayer.
tray=$(xdotool search --class trayer 2>/dev/null | head -n 1)
icon=""
[ -n "$tray" ] && icon=$(find_icon)
check "the tray icon appears" '[ -n "$icon" ]'

click_icon() { # button
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click "$1"
}
exit_from_menu() { # right click, then "exit", the last item (Up from no current item); waits for the end
  local end
  click_icon 3
  sleep 1
  xdotool key Up Return
  end=$((SECONDS + 20))
  while kill -0 "$tockel" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.3; done
}
if [ -n "$icon" ]; then
  click_icon 1
  list=$(wait_for "Today Reminder" 15)
  check "a left click opens today's list" '[ -n "$list" ]'
  [ -n "$list" ] && press_in "$list" Escape
  wait_gone "Today Reminder" 10
fi

# The first due check comes a minute after start and raises the reminder in a box titled Tockel.
box=$(wait_for "Tockel" 100)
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
"$work/Tockel/Tockel" >>"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)
list=$(wait_for "Today Reminder" 30)
check "the list opens again at the next start" '[ -n "$list" ]'
sleep 2
trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
icon=$(find_icon)
check "the icon appears when a tray host starts later" '[ -n "$icon" ]'
if [ -n "$icon" ] && [ -n "$list" ]; then
  exit_from_menu
  check "exit from the menu over the open list ends the program" '! kill -0 "$tockel" 2>/dev/null'
else
  bad "exit from the menu over the open list ends the program (no icon or list)"
fi

if [ "$failed" -gt 0 ]; then
  echo "--- program output"
  cat "$work/tockel.log"
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
