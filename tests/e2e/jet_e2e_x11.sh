#!/usr/bin/env bash
# End to end on the real program under X: started on a folder whose DB1.MDB is a Jet 4 database of
# the Windows program, it shows one box about the conversion, keeps the original as
# DB1.MDB.jet-backup, lists today's converted reminders and raises a converted reminder in its
# minute. The program's clock comes from libfaketime, set a minute before that reminder.
# Needs DISPLAY (the test command starts Xvfb), xdotool, sqlite3, python3, mdbtools and faketime.
#   jet_e2e_x11.sh APPDIR FIXTURE_WRITER [SCREENSHOT_DIR]
set -u
appdir="$1"
writer="$2"
shots="${3:-}"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_need_display
e2e_begin

e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"* "$work/Tockel/DB1.MDB"
program="$work/Tockel/Tockel"
preload=$(e2e_faketime_preload "$program")
[ -n "$preload" ] || { echo "FAIL: libfaketime is not installed"; echo "0 passed, 1 failed"; exit 1; }
e2e_private_home
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY QT_QPA_PLATFORM
# No session bus: one started on demand would inherit the faked clock and never answer.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

# The Windows program's database: Tuesday 5 March 2024 has a once reminder at 09:30, a daily one
# and a monthly one on the 5th; another day's reminder and the snapshot table's leftover are not
# today's.
cat >"$work/tables.json" <<'JSON'
{"compress": true, "tables": [
 {"name": "TaskAlarm", "columns": [["ID","long","auto"],["Title","text",50],["Task","memo"],
   ["AlarmTime","datetime"],["voice","text",255],["picture","text",255]],
  "rows": [[4, "Jet dentist 歯医者", "Bring the card\r\nand the note", "2024-03-05 09:30:00", "", ""],
           [9, "Jet other day", "", "2024-03-06 09:30:00", "", ""]]},
 {"name": "Everyday", "columns": [["ID","long","auto"],["Title","text",50],["Task","memo"],
   ["AlarmTime","datetime"],["voice","text",255],["picture","text",255]],
  "rows": [[2, "Jet stretch", "", "1899-12-30 14:05:00", "", ""]]},
 {"name": "AlarmTaskWeek", "columns": [["ID","long","auto"],["Title","text",50],["Task","memo"],
   ["AlarmWeek","int"],["AlarmTime","datetime"],["voice","text",255],["picture","text",255]],
  "rows": []},
 {"name": "AlarmTaskMonth", "columns": [["ID","long","auto"],["Title","text",50],["Task","memo"],
   ["AlarmDay","int"],["AlarmTime","datetime"],["voice","text",255],["picture","text",255]],
  "rows": [[3, "Jet rent", "", 5, "1899-12-30 08:00:00", "", ""]]},
 {"name": "AlarmTaskYear", "columns": [["ID","long","auto"],["Title","text",50],["Task","memo"],
   ["AlarmDate","datetime"],["voice","text",255],["picture","text",255]],
  "rows": []},
 {"name": "today", "columns": [["title","text",50],["task","memo"]], "rows": [["stale", ""]]},
 {"name": "HveApp", "columns": [["filename","text",255]], "rows": []}]}
JSON
python3 "$writer" "$work/Tockel/DB1.MDB" "$work/tables.json"
check "mdb-export reads the Jet file" 'mdb-export "$work/Tockel/DB1.MDB" TaskAlarm | grep -q "Jet dentist"'
cp "$work/Tockel/DB1.MDB" "$work/original.mdb"

e2e_gst_registry
# The wall clock starts 55 seconds before the once reminder's minute and runs on; the monotonic
# clock that drives the timers is not faked.
LD_PRELOAD="$preload" FAKETIME="@2024-03-05 09:29:05" FAKETIME_DONT_FAKE_MONOTONIC=1 \
  "$program" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)

shot() { [ -n "$shots" ] && mkdir -p "$shots" && import -window root "$shots/$1.png" 2>/dev/null; }
db="$work/Tockel/DB1.MDB"

box=$(wait_for "Tockel" 60)
started=$SECONDS
check "one box tells of the conversion" '[ -n "$box" ]'
shot conversion-box
check "the original is kept byte for byte as DB1.MDB.jet-backup" \
  'cmp -s "$work/original.mdb" "$work/Tockel/DB1.MDB.jet-backup"'
check "DB1.MDB is now Tockel's own database" '[ "$(head -c 15 "$db")" = "SQLite format 3" ]'
check "the converted once reminder keeps its number and text" \
  '[ "$(sqlite3 "$db" "select Title || \"|\" || AlarmTime from TaskAlarm where ID=4")" = "Jet dentist 歯医者|2024-03-05 09:30:00" ]'
[ -n "$box" ] && press_in "$box" Return
wait_gone "Tockel" 10

list=$(wait_for "Today Reminder" 30)
check "today's list opens at start-up" '[ -n "$list" ]'
sleep 1
shot today-list
titles=$(sqlite3 "$db" "select title from today order by title" | tr '\n' '|')
check "today's list holds today's converted reminders, and only those" \
  '[ "$titles" = "Jet dentist 歯医者|Jet rent|Jet stretch|" ]'
[ -n "$list" ] && press_in "$list" Escape
wait_gone "Today Reminder" 10

# The first due check comes a minute after the start and covers 09:30.
reminder=$(wait_for "Tockel" 90)
check "the converted reminder is raised in its minute" '[ -n "$reminder" ]'
shot reminder-box
[ -n "$reminder" ] && press_in "$reminder" Return
wait_gone "Tockel" 10
check "no second conversion box and no error box" '[ -z "$(wait_for Tockel 5)" ]'
check "no temporary file is left beside the database" \
  '[ -z "$(ls "$work/Tockel" | grep -e "jet-import" -e "DB1.MDB.jet-backup.")" ]'
check "the program still runs" 'kill -0 "$tockel" 2>/dev/null'

e2e_end "$work/tockel.log"
