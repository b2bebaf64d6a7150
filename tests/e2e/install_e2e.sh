#!/usr/bin/env bash
# The per-user install, end to end: install into a temporary prefix, check the tree, the desktop
# entry and the metainfo, run the installed launcher, install again over the user's changed files,
# point autostart at the installed copy, and uninstall with and without the user's files.
# Arguments: the source folder and the build folder (built already).
set -u
src="$1"
build="$2"
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
e2e_begin

# A prefix with a space, so the desktop entry has to quote the program's path.
prefix="$work/pre fix"
e2e_private_home
export QT_QPA_PLATFORM=offscreen DISPLAY=:93
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DBUS_SESSION_BUS_ADDRESS

install_sh="$src/scripts/install.sh"
app_id=org.tockel.Tockel
appdir="$prefix/lib/tockel"
entry="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
autostart="$XDG_CONFIG_HOME/autostart/Tockel.desktop"
quoted="\"$appdir/Tockel\""

png_size() { # prints "W H" of a PNG file
  od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}
rows() { sqlite3 "$appdir/DB1.MDB" "select count(*) from TaskAlarm;"; }

"$install_sh" --prefix "$prefix" --build "$build" >"$work/install.log" 2>&1
check "the install succeeds" '[ $? -eq 0 ]'
for f in Tockel tockel-jet-reader tockel-sound.so DB1.MDB REMINDER.WAV skins/Autumn/skin.ini WallPaper; do
  check "the application folder holds $f" '[ -e "$appdir/$f" ]'
done
check "no settings or wallpaper file before the first run" '[ ! -e "$appdir/cfg.ini" ] && [ ! -e "$appdir/tmp.bmp" ]'
check "the launcher is on the prefix's bin" '[ -x "$prefix/bin/tockel" ]'
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  check "the ${size}x${size} icon is $size pixels square" '[ "$(png_size "$png" 2>/dev/null)" = "$size $size" ]'
done
check "the scalable icon is an SVG" 'grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg"'

check "the desktop entry passes desktop-file-validate" 'desktop-file-validate "$entry"'
check "the entry runs the installed program" 'grep -qxF "Exec=$quoted" "$entry"'
for action in add review options today about exit; do
  check "the entry's $action action runs --$action" 'grep -qxF "Exec=$quoted --$action" "$entry"'
done
names=$(grep '^Name=' "$entry" | cut -d= -f2- | paste -sd '|')
check "the actions' names" '[ "$names" = "Tockel|Add A New Reminder|Reminder Review|Options|Today'"'"'s Reminders|About|Exit" ]'
check "the metainfo passes appstreamcli validate" 'appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1'
check "the metainfo launches the desktop entry" 'grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo"'

# The installed launcher runs the installed copy in its own folder.
version=$("$prefix/bin/tockel" --version)
check "the launcher answers --version" '[[ "$version" == "Tockel "[0-9]*.[0-9]*.[0-9]*.[0-9]* ]]'
"$prefix/bin/tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)
end=$((SECONDS + 60))
while [ ! -e "$appdir/tmp.bmp" ] && [ $SECONDS -lt $end ] && kill -0 $tockel 2>/dev/null; do sleep 0.3; done
check "the installed copy runs" 'kill -0 $tockel 2>/dev/null'
check "it renders the wallpaper into its own folder" '[ -s "$appdir/tmp.bmp" ]'
"$prefix/bin/tockel" --exit
check "--exit through the launcher is taken" '[ $? -eq 0 ]'
check "the installed copy ends" 'wait_end $tockel 20'
wait $tockel
check "it ends with code 0" '[ $? -eq 0 ]'

# The user's changes: a reminder, settings, a picture added and a sample one shown away; and a
# program file that is not the built one.
sqlite3 "$appdir/DB1.MDB" "insert into TaskAlarm(Title,Task,AlarmTime,voice,picture) values('kept','kept','2030-01-01 08:00:00','','');"
before=$(rows)
printf '[Run]\nAutoRun=true\n' >"$appdir/cfg.ini"
cp "$appdir/WallPaper/Noon.bmp" "$appdir/WallPaper/mine.bmp"
rm -f "$appdir/WallPaper/Dusk.jpg"
echo changed >"$appdir/skins/Autumn/skin.ini"
bmp_sum=$(md5sum <"$appdir/tmp.bmp")
mkdir -p "$(dirname "$autostart")"
printf '[Desktop Entry]\nType=Application\nName=Tockel\nExec=/elsewhere/Tockel\n' >"$autostart"

"$install_sh" --prefix "$prefix" --build "$build" >>"$work/install.log" 2>&1
check "installing again succeeds" '[ $? -eq 0 ]'
check "the changed DB1.MDB is kept" '[ "$(rows)" = "$before" ] && [ "$(sqlite3 "$appdir/DB1.MDB" "select Title from TaskAlarm where Title = '"'"'kept'"'"';")" = kept ]'
check "cfg.ini is kept" '[ "$(cat "$appdir/cfg.ini")" = "$(printf "[Run]\nAutoRun=true")" ]'
check "the user's picture is kept" '[ -e "$appdir/WallPaper/mine.bmp" ]'
check "a picture the user removed does not come back" '[ ! -e "$appdir/WallPaper/Dusk.jpg" ]'
check "tmp.bmp is kept" '[ "$(md5sum <"$appdir/tmp.bmp")" = "$bmp_sum" ]'
check "program files are replaced" 'cmp -s "$appdir/skins/Autumn/skin.ini" "$build/Tockel/skins/Autumn/skin.ini"'
check "the autostart entry points at the installed copy" 'grep -qxF "Exec=$quoted" "$autostart"'

# Autorun on in the settings, no entry yet: the install writes one.
rm -f "$autostart"
"$install_sh" --prefix "$prefix" --build "$build" >>"$work/install.log" 2>&1
check "with autorun on, the install writes the autostart entry" 'grep -qxF "Exec=$quoted" "$autostart"'

"$install_sh" --uninstall --prefix "$prefix" >>"$work/install.log" 2>&1
check "the uninstall succeeds" '[ $? -eq 0 ]'
check "the program is gone" '[ ! -e "$appdir/Tockel" ] && [ ! -e "$appdir/tockel-jet-reader" ] && [ ! -e "$appdir/tockel-sound.so" ] && [ ! -e "$appdir/skins" ] && [ ! -e "$appdir/REMINDER.WAV" ]'
check "the launcher is gone" '[ ! -e "$prefix/bin/tockel" ] && [ ! -L "$prefix/bin/tockel" ]'
check "the desktop entry and metainfo are gone" '[ ! -e "$entry" ] && [ ! -e "$metainfo" ]'
check "the icons are gone" '[ -z "$(find "$prefix/share/icons" -name "$app_id.*")" ]'
check "the autostart entry of the removed copy is gone" '[ ! -e "$autostart" ]'
check "the reminders, settings and pictures stay" '[ "$(rows)" = "$before" ] && [ -e "$appdir/cfg.ini" ] && [ -e "$appdir/WallPaper/mine.bmp" ] && [ -e "$appdir/tmp.bmp" ]'

"$install_sh" --prefix "$prefix" --build "$build" >>"$work/install.log" 2>&1
check "installing after an uninstall keeps the reminders" '[ "$(rows)" = "$before" ]'
"$install_sh" --uninstall --purge --prefix "$prefix" >>"$work/install.log" 2>&1
check "uninstall --purge removes the application folder" '[ ! -e "$appdir" ]'

# A prefix with every character the desktop entry must quote or escape. The entry names the
# program exactly as the program itself names it in the autostart entry it writes.
odd="$work/odd \$dir \"q\" \`b\` back\\slash it's"
oddentry="$odd/share/applications/$app_id.desktop"
rm -f "$autostart"
"$install_sh" --prefix "$odd" --build "$build" >>"$work/install.log" 2>&1
check "an odd prefix installs" '[ $? -eq 0 ] && [ -x "$odd/lib/tockel/Tockel" ]'
check "its desktop entry passes desktop-file-validate" 'desktop-file-validate "$oddentry"'
printf '[Run]\nAutoRun=true\n' >"$odd/lib/tockel/cfg.ini"
"$odd/bin/tockel" >>"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)
end=$((SECONDS + 60))
while [ ! -e "$autostart" ] && [ $SECONDS -lt $end ]; do sleep 0.3; done
"$odd/bin/tockel" --exit
wait_end $tockel 20
check "the program's autostart entry and the desktop entry run the same program" \
  '[ -n "$(grep "^Exec=" "$autostart")" ] && [ "$(grep "^Exec=" "$autostart")" = "$(grep -m1 "^Exec=" "$oddentry")" ]'
"$install_sh" --uninstall --purge --prefix "$odd" >>"$work/install.log" 2>&1
check "the uninstall of the odd prefix removes its autostart entry" '[ ! -e "$autostart" ] && [ ! -e "$odd/lib/tockel" ]'

"$install_sh" --prefix "$prefix" --bogus >>"$work/install.log" 2>&1
check "an unknown argument to the install is refused" '[ $? -eq 2 ]'
"$install_sh" --prefix "$work/100%" --build "$build" >>"$work/install.log" 2>&1
check "a prefix the desktop entry cannot name is refused" '[ $? -eq 2 ] && [ ! -e "$work/100%" ]'

e2e_end "$work/install.log" "$work/appstream.log" "$work/tockel.log"
