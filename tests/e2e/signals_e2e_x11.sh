#!/usr/bin/env bash
# SIGTERM (as at logout), SIGINT and SIGHUP end the real program as "exit" does: code 0, the socket
# gone, nothing half-written. SIGTERM comes during a wallpaper change of a large picture (the
# bitmap is the old one or a whole new one, no temporary is left, the database is sound) and
# while the add dialog adds a reminder (the reminder is there whole or not at all).
# Arguments: the application folder and a fresh database. Needs DISPLAY, xdotool, sqlite3 and
# ImageMagick's convert.
set -u
# Job control, so that the background copies take SIGINT (a script's background jobs ignore it).
set -m
appdir="$1"
freshdb="$2"
source "$(dirname "$0")/lib.sh"
e2e_begin
e2e_need_display

# A private application folder with no reminders, its wallpaper folder holding one large picture.
e2e_app_folder "$appdir"
cp "$freshdb" "$work/Tockel/DB1.MDB"
rm -rf "$work/Tockel/WallPaper"
mkdir "$work/Tockel/WallPaper"
# Progressive, so that its rendering decodes the whole picture and lasts past the signal.
convert -size 6000x4500 gradient:navy-orange -quality 92 -interlace JPEG "$work/Tockel/WallPaper/large.jpg"
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
program="$work/Tockel/Tockel"
db="$work/Tockel/DB1.MDB"

sockets() { compgen -G "$work/run/*.socket" 2>/dev/null; }
wait_socket() {
  local i
  for i in $(seq 1 150); do
    [ -n "$(sockets)" ] && return 0
    sleep 0.1
  done
  return 1
}
# Sends signal $1 to pid $2 and waits for its end; its code in $rc, milliseconds taken in $took.
end_with() {
  local start
  start=$(date +%s%N)
  kill "-$1" "$2"
  while kill -0 "$2" 2>/dev/null && [ "$((($(date +%s%N) - start) / 1000000))" -lt 20000 ]; do
    sleep 0.05
  done
  took=$((($(date +%s%N) - start) / 1000000))
  wait "$2"
  rc=$?
}
sound_db() { [ "$(sqlite3 "$db" 'pragma integrity_check;')" = ok ]; }
# Nothing but the rendered bitmap is new in the application folder: no temporary of an interrupted
# save, no journal of an unfinished transaction.
listing() { ls -A "$work/Tockel" | grep -vx 'tmp.bmp'; }
no_temporaries() { [ "$(listing)" = "$before" ]; }
# tmp.bmp, where there is one, is a whole bitmap: its header's size is the file's size.
whole_bitmap() {
  [ -e "$work/Tockel/tmp.bmp" ] || return 0
  local magic size
  magic=$(head -c 2 "$work/Tockel/tmp.bmp")
  size=$(od -An -tu4 -j2 -N4 "$work/Tockel/tmp.bmp" | tr -d ' ')
  [ "$magic" = BM ] && [ "$size" -eq "$(stat -c %s "$work/Tockel/tmp.bmp")" ]
}
before=$(listing)

# An idle copy, one run per signal: nothing to render.
mkdir "$work/pictures"
mv "$work/Tockel/WallPaper/large.jpg" "$work/pictures/"
for signal in TERM INT HUP; do
  "$program" >"$work/$signal.log" 2>&1 &
  p=$!
  pids+=($p)
  check "SIG$signal: the copy listens" 'wait_socket'
  end_with "$signal" $p
  check "SIG$signal: the copy ends with code 0 (took $took ms)" '[ "$rc" -eq 0 ]'
  check "SIG$signal: its socket is gone" '[ -z "$(sockets)" ]'
done

# SIGTERM during the start-up's wallpaper change of the large picture, soon after the log says
# the rendering began; the log says when the rendering was stopped.
mv "$work/pictures/large.jpg" "$work/Tockel/WallPaper/"
rm -f "$work/Tockel/tmp.bmp"
QT_LOGGING_RULES="tockel.picture.debug=true;tockel.picture.info=true" "$program" >"$work/wallpaper.log" 2>&1 &
p=$!
pids+=($p)
check "wallpaper: the copy listens" 'wait_socket'
for i in $(seq 1 100); do
  grep -q "rendering .*large.jpg" "$work/wallpaper.log" && break
  sleep 0.05
done
sleep 0.2
end_with TERM $p
check "wallpaper: SIGTERM came during the rendering" \
  'grep -q "rendering of .*large.jpg was stopped" "$work/wallpaper.log"'
check "wallpaper: the copy ends with code 0 (took $took ms)" '[ "$rc" -eq 0 ]'
check "wallpaper: its socket is gone" '[ -z "$(sockets)" ]'
check "wallpaper: tmp.bmp is absent or whole" 'whole_bitmap'
check "wallpaper: no temporary is left" 'no_temporaries'
check "wallpaper: the database is sound" 'sound_db'
check "wallpaper: the history holds the picture at most once" \
  '[ "$(sqlite3 "$db" "select count(*) from HveApp")" -le 1 ]'

# SIGTERM as the add dialog adds a reminder; the wallpaper folder is empty, so nothing renders.
rm -f "$work/Tockel/WallPaper/large.jpg"
before=$(listing)
"$program" --add >"$work/add.log" 2>&1 &
p=$!
pids+=($p)
window=$(wait_for "Add A New Reminder" 60)
check "add: the add dialog opens" '[ -n "$window" ]'
if [ -n "$window" ]; then
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3))
  sleep 0.3
  xdotool type --delay 20 "signal test"
  xdotool key alt+a
fi
end_with TERM $p
check "add: the copy ends with code 0 (took $took ms)" '[ "$rc" -eq 0 ]'
check "add: its socket is gone" '[ -z "$(sockets)" ]'
check "add: the database is sound" 'sound_db'
partial=0
for table in TaskAlarm Everyday AlarmTaskWeek AlarmTaskMonth AlarmTaskYear; do
  n=$(sqlite3 "$db" "select count(*) from $table where Title is null or AlarmTime is null")
  partial=$((partial + n))
done
check "add: no reminder is there in part" '[ "$partial" -eq 0 ]'
check "add: no temporary is left" 'no_temporaries'

e2e_end "$work"/*.log
