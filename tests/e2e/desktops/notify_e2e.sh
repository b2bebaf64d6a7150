#!/usr/bin/env bash
# A reminder answered on XFCE under Xvfb with xfce4-notifyd as the desktop's notification service:
# the reminder's box comes up above other windows and its notification is listed in the service's
# log; Snooze with the preselected 5 minutes stores the snooze; with the program's clock moved on
# to the snooze's minute (libfaketime), the box comes back marked as snoozed, and OK empties the
# snoozes. A click on the notification brings the minimised box back.
#
#   notify_e2e.sh APPDIR [SHOTDIR]
set -u
appdir="$1"
shots="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=session.sh
source "$here/session.sh"
# shellcheck source=../lib.sh
source "$here/../lib.sh"

passed=0
failed=0
session_end_at_exit

notifyd=$(ls /usr/lib/*/xfce4/notifyd/xfce4-notifyd 2>/dev/null | head -n 1)
[ -n "$notifyd" ] || { echo "FAIL: xfce4-notifyd is not installed"; echo "0 passed, 1 failed"; exit 1; }
session_begin xfce || { echo "FAIL: no session"; exit 1; }
work="$SESSION_DIR"
# Qt answers on the accessibility bus, which the session bus starts on demand.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# The service logs every notification, which is what its list shows.
xml="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$xml"
cat >"$xml/xfce4-notifyd.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-notifyd" version="1.0">
  <property name="notification-log" type="bool" value="true"/>
  <property name="log-level" type="uint" value="1"/>
  <property name="log-level-apps" type="uint" value="0"/>
  <property name="expire-timeout" type="int" value="60"/>
</channel>
XML

# A private application folder with one every-day reminder at 14:30 (not one that opens today's
# list at start-up).
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp" "$work/Tockel/WallPaper"
db="$work/Tockel/DB1.MDB"
sqlite3 "$db" "insert into Everyday(Title,Task,AlarmTime,voice,picture)
  values('Tea','Kettle on','2024-01-01 14:30:00','','')"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
tockel="$work/Tockel/Tockel"
preload=$(e2e_faketime_preload "$tockel")
[ -n "$preload" ] || { echo "FAIL: libfaketime is not installed"; echo "0 passed, 1 failed"; exit 1; }
e2e_gst_registry

shot() {
  import -window root "$work/$1.png" 2>/dev/null
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/notify-$1.png"
}
texts() { /usr/bin/python3 "$here/window_texts.py" Tockel 2>/dev/null; }
wait_text() { # extended regular expression, seconds: true once a line of texts() matches
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    texts | grep -qE "$1" && return 0
    sleep 0.5
  done
  return 1
}
has_service() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
    grep -q 'boolean true'
}
wait_service() {
  local end=$((SECONDS + 15))
  while [ $SECONDS -lt $end ]; do has_service && return 0; sleep 0.3; done
  return 1
}
notify_log="$XDG_CACHE_HOME/xfce4/notifyd/log"
logged() { grep -q "^summary=$1" "$notify_log" 2>/dev/null; }
wait_logged() {
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do logged "$1" && return 0; sleep 0.3; done
  return 1
}

desktop_start wm
session_spawn notifyd "$notifyd"
check "the notification service is on the bus" wait_service

# The program's clock (libfaketime, reread from a file) starts at 14:29:10 today and runs ten times
# as fast, so that the first due check (a minute after the start) comes at 14:30:10.
offset="$work/offset"
today=$(date +%Y-%m-%d)
started=$(date +%s%3N)
start=$(date -d "$today 14:29:10" +%s)
printf '%+d x10\n' $((start - started / 1000)) >"$offset"
fake_now() { echo $((start + ($(date +%s%3N) - started) * 10 / 1000)); }
LD_PRELOAD="$preload" FAKETIME_TIMESTAMP_FILE="$offset" FAKETIME_CACHE_DURATION=1 \
  "$tockel" >>"$work/tockel.log" 2>&1 &
tockel_pid=$!
SESSION_PIDS[tockel]=$tockel_pid
SESSION_ORDER+=(tockel)

box=$(wait_for Tockel 30)
check "the reminder's box comes up" '[ -n "$box" ]'
check "the box shows the reminder" 'wait_text "Tea Kettle on" 10'
check "the notification is listed" 'wait_logged Tea 10'
check "the box stays above other windows" \
  'xprop -id "$box" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE'
shot raised
[ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null
# OK has the focus; the Snooze button is the one before it.
before=$(fake_now)
xdotool key shift+Tab space
check "Snooze closes the box" 'wait_gone Tockel 10'
after=$(fake_now)
# Put off to 5 minutes after the minute of the press, which lies between before and after.
snooze=$(sqlite3 "$db" "select AlarmTime from Snooze where Title = 'Tea'")
at=$(date -d "$snooze" +%s 2>/dev/null || echo 0)
check "the snooze is stored 5 minutes on" \
  '[ $at -ge $((before / 60 * 60 + 300)) ] && [ $at -le $((after / 60 * 60 + 300)) ] &&
   [ "$(sqlite3 "$db" "select count(*) from Snooze")" = 1 ]'

# Moved on to 20 seconds before the snooze's minute.
[ -n "$snooze" ] || snooze="$today 14:35:00"
now=$(date +%s%3N)
printf '%+d x10\n' \
  $(($(date -d "$snooze" +%s) - 20 - started / 1000 - (now - started) * 10 / 1000)) >"$offset"
box=$(wait_for Tockel 30)
check "the box comes back at the snooze's minute" '[ -n "$box" ]'
check "the box says it was snoozed" 'wait_text "Tea \(snoozed\) Kettle on" 10'
check "the snooze is taken" '[ "$(sqlite3 "$db" "select count(*) from Snooze")" = 0 ]'
shot snoozed

# Minimised, the box comes back with a click on its notification's button.
newest=$(xdotool search --onlyvisible --class xfce4-notifyd 2>/dev/null | tail -n 1)
[ -n "$box" ] && xdotool windowminimize --sync "$box" 2>/dev/null
check "the box is minimised" 'wait_gone Tockel 10'
if [ -n "$newest" ]; then
  eval "$(xdotool getwindowgeometry --shell "$newest")"
  xdotool mousemove $((X + WIDTH - 57)) $((Y + HEIGHT - 30)) click 1
fi
box=$(wait_for Tockel 10)
check "the notification brings the box back" '[ -n "$box" ]'
[ -n "$box" ] && xdotool windowactivate --sync "$box" 2>/dev/null
xdotool key Return
check "OK closes the box" 'wait_gone Tockel 10'
check "nothing is left to raise" '[ "$(sqlite3 "$db" "select count(*) from Snooze")" = 0 ]'

"$tockel" --exit
check "the program ends" 'wait_end $tockel_pid 20'
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
