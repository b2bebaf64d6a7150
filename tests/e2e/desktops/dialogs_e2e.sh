#!/usr/bin/env bash
# Tockel's dialogs on XFCE under Xvfb, driven from the keyboard as a user drives them, their texts
# read over the accessibility bus: today's list shows each reminder's time; the add dialog refuses
# a weekly reminder with no weekday and keeps what was typed; a rotation interval of 1 minute set
# in Options changes the wallpaper within 70 s, without a restart; the review dialog shows a
# weekly reminder's weekday by name; Escape closes each of them.
#
#   dialogs_e2e.sh APPDIR [SHOTDIR]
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

session_begin xfce || { echo "FAIL: no session"; exit 1; }
work="$SESSION_DIR"
# Qt answers on the accessibility bus, which the session bus starts on demand.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# A private application folder: two solid pictures to rotate, no settings file (so the rotation is
# off at start), and one weekly reminder on Wednesdays.
colours=(22CC66 CC2266)
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/WallPaper" "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
mkdir -p "$work/Tockel/WallPaper"
for c in "${colours[@]}"; do
  convert -size 300x200 "xc:#$c" "BMP3:$work/Tockel/WallPaper/$c.bmp"
done
db="$work/Tockel/DB1.MDB"
sqlite3 "$db" "insert into AlarmTaskWeek(Title,Task,AlarmWeek,AlarmTime,Voice,Picture)
  values('Swim','Pool',3,'2024-01-01 18:00:00','','');
  insert into Everyday(Title,Task,AlarmTime,voice,picture)
  values('Walk','Park','2024-01-01 07:45:00','','')"
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
tockel="$work/Tockel/Tockel"

shot() {
  import -window root "$work/$1.png" 2>/dev/null
  [ -n "$shots" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/dialogs-$1.png"
}
colour_count() {
  import -window root "$work/count.png" 2>/dev/null
  convert "$work/count.png" -fill black +opaque "#$1" -fill white -opaque "#$1" \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null
}
shown_colour() { # the colour that covers at least the picture's 300 x 200 pixels, if any
  local c n
  for c in "${colours[@]}"; do
    n=$(colour_count "$c")
    [ "${n:-0}" -ge 60000 ] && { echo "$c"; return; }
  done
}
wait_active() { # title seconds: the window, once it shows, given the keyboard
  local w
  w=$(wait_for "$1" "$2") || return 1
  xdotool windowactivate --sync "$w" 2>/dev/null
  echo "$w"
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
rows() { sqlite3 "$db" "$1"; }

desktop_start wm
desktop_start drawer
session_spawn tockel "$tockel"
first=""
end=$((SECONDS + 20))
while [ -z "$first" ] && [ $SECONDS -lt $end ]; do
  first=$(shown_colour)
  [ -z "$first" ] && sleep 0.5
done
check "a picture is on screen at start" '[ -n "$first" ]'

# Today's list shows each reminder's time: the every-day one at 07:45.
"$tockel" --today
check "today's list opens" '[ -n "$(wait_active "Today Reminder" 15)" ]'
check "today's list shows the time" 'wait_text "^table cell	07:45	.*	showing$" 10'
shot today
xdotool key Escape
check "Escape closes today's list" 'wait_gone "Today Reminder" 5'


# 1. A weekly reminder with no weekday is refused, with the reason, and the typing is kept.
"$tockel" --add
add=$(wait_active "Add A New Reminder" 15)
check "the add dialog opens" '[ -n "$add" ]'
xdotool type --delay 20 "Gym"
xdotool key Tab
xdotool type --delay 20 "Legs"
# Tab from the details to the first frequency; the arrows move to "Every Week At ", space
# chooses it.
xdotool key Tab Down Down space
xdotool key alt+a
check "the refusal says the weekday is missing" \
  'wait_text "Please choose the day of the week!" 10'
shot refusal
check "nothing was stored" '[ "$(rows "select count(*) from AlarmTaskWeek where Title=\"Gym\"")" = 0 ]'
xdotool key Return
check "the title and details are kept" \
  'wait_text "	Gym	showing" 5 && texts | grep -qE "	Legs	showing"'
xdotool key Escape
check "Escape closes the add dialog" 'wait_gone "Add A New Reminder" 5'

# 2. Options: every 1 minute. The rotation, off since the start, changes the picture within 70 s.
"$tockel" --options
options=$(wait_active "Options" 15)
check "Options opens" '[ -n "$options" ]'
# The autorun box has the focus; the folder, then the interval follow.
xdotool key Tab Tab ctrl+a
xdotool type --delay 20 "1"
shot options
xdotool key alt+o
check "OK closes Options" 'wait_gone "Options" 5'
changed_from=$SECONDS
pid=${SESSION_PIDS[tockel]}

# 3. Meanwhile the review dialog: the weekly sheet shows the weekday by name.
"$tockel" --review
review=$(wait_active "Reminder Review" 15)
check "the review dialog opens" '[ -n "$review" ]'
xdotool key ctrl+Tab ctrl+Tab
check "the weekly sheet shows Wednesday" 'wait_text "^table cell	Wednesday	.*	showing$" 10'
check "beside its title" 'texts | grep -qE "^table cell	Swim	.*	showing$"'
shot review
xdotool key Escape
check "Escape closes the review dialog" 'wait_gone "Reminder Review" 5'

# Escape closes Options too, writing nothing.
"$tockel" --options
wait_active "Options" 15 >/dev/null
xdotool key Tab Tab ctrl+a
xdotool type --delay 20 "9"
xdotool key Escape
check "Escape closes Options" 'wait_gone "Options" 5'
check "and leaves the interval at 1 minute" \
  'grep -qE "^Wheel Interval *= *60\s*$" "$work/Tockel/cfg.ini"'

other="${colours[0]}"
[ "$first" = "$other" ] && other="${colours[1]}"
second=""
while [ $((SECONDS - changed_from)) -le 70 ]; do
  n=$(colour_count "$other")
  if [ "${n:-0}" -ge 60000 ]; then
    second="$other"
    break
  fi
  sleep 0.5
done
shot rotated
echo "  the picture changed after $((SECONDS - changed_from)) s"
check "the next picture is on screen within 70 s of OK" '[ -n "$second" ]'
check "without a restart" '[ "${SESSION_PIDS[tockel]}" = "$pid" ] && session_running tockel'

session_stop tockel
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
