#!/usr/bin/env bash
# Tockel on GNOME Shell, headless on Wayland, with two virtual monitors of different sizes.
#
#   gnome_e2e.sh APPDIR [SHOTDIR]
#
# The Shell starts without the AppIndicator extension: with no tray host the program says how to
# reach it in one notification, which the Shell shows. The extension is then enabled, as a tray
# host that comes after the program: the item registers; Activate opens today's list, and so does
# one click on the icon and one on the menu's first item, made with a pointer of the Shell's own;
# another item opens the add dialog. GNOME takes one picture for every monitor: a framed picture
# must show whole on each, and the desktop's setting must name tmp.bmp, in its other spelling
# after the next change. The last line is a table row: desktop, start order,
# icon, one click, menu item, picture on screen, setting, frame found on each monitor.
set -u
appdir="$(cd "$1" && pwd)"
shots="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=session.sh
source "$here/session.sh"
# shellcheck source=../lib.sh
source "$here/../lib.sh"
# shellcheck source=frames.sh
source "$here/frames.sh"

E2E_PREFIX="gnome: "
passed=0
failed=0
for program in gnome-shell gnome-screenshot gsettings convert python3; do
  command -v "$program" >/dev/null || { echo "FAIL: $program is not installed"; exit 1; }
done
appindicator=ubuntu-appindicators@ubuntu.com
[ -d "/usr/share/gnome-shell/extensions/$appindicator" ] \
  || { echo "FAIL: gnome-shell-extension-appindicator is not installed"; exit 1; }
py=""
for candidate in python3 /usr/bin/python3; do
  "$candidate" -c 'import dbus, gi' 2>/dev/null && { py="$candidate"; break; }
done
[ -n "$py" ] || { echo "FAIL: no python3 with dbus and gi"; exit 1; }

work=$(mktemp -d)
procs=()
buses=()
cleanup() {
  local i
  for ((i = ${#procs[@]} - 1; i >= 0; i--)); do session_kill_tree "${procs[$i]}"; done
  for i in "${buses[@]}"; do session_kill_tree "$i"; done
  [ "$failed" -gt 0 ] && for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 30 "$log"; }
  done
  rm -rf "$work"
}
trap cleanup EXIT

declare -A row=([icon]=no [click]=no [menu]=no [shown]=no [setting]=no)
frames=""
mark() { # name key condition
  if eval "$3"; then
    ok "$1"
    [ -n "$2" ] && row[$2]=yes
  else
    bad "$1"
  fi
  return 0
}

# A private home, runtime folder, session bus and an empty system bus (the Shell stops without one).
mkdir -p "$work/home" "$work/config" "$work/data/gnome-shell/extensions" "$work/cache" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" XDG_SESSION_TYPE=wayland \
  XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=dconf NO_AT_BRIDGE=1 GTK_USE_PORTAL=0
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER SWAYSOCK DESKTOP_SESSION QT_QPA_PLATFORM \
  QT_QPA_PLATFORMTHEME GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
session_start_bus system "unix:path=$work/run/system_bus"
export DBUS_SYSTEM_BUS_ADDRESS="$bus_address"
# The session bus starts the installed services the Shell uses (dconf among them).
session_start_bus session "unix:path=$work/run/bus"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

# A test extension that lets org.gnome.Shell.Eval answer, to read the Shell's windows, monitors
# and notifications.
evaluator="tockel-eval@tests"
mkdir -p "$work/data/gnome-shell/extensions/$evaluator"
printf '{"uuid": "%s", "name": "eval", "description": "eval", "shell-version": ["%s"]}\n' \
  "$evaluator" "$(gnome-shell --version | grep -o '[0-9]\+' | head -n 1)" \
  >"$work/data/gnome-shell/extensions/$evaluator/metadata.json"
printf '%s\n' 'function init() {}' 'function enable() { global.context.unsafe_mode = true; }' \
  'function disable() { global.context.unsafe_mode = false; }' \
  >"$work/data/gnome-shell/extensions/$evaluator/extension.js"
gsettings set org.gnome.shell enabled-extensions "['$evaluator']"
gsettings set org.gnome.shell welcome-dialog-last-shown-version "'999'"

# The application folder with two framed pictures, a blue and a green one, 1024x724 each (larger
# than the smaller monitor), the next one every 8 s: any cut edge loses a side of the red frame.
cp -r "$appdir" "$work/Tockel"
rm -rf "$work/Tockel/WallPaper" "$work/Tockel/cfg.ini" "$work/Tockel/tmp"*.bmp
mkdir -p "$work/Tockel/WallPaper"
for c in 0000ff 00ff00; do
  framed_picture "$work/Tockel/WallPaper/$c.bmp" 1000 700 "$c"
done
printf '[WallPaper]\nWheel Interval=8\n' >"$work/Tockel/cfg.ini"

gnome-shell --headless --wayland --no-x11 --wayland-display tockel-gnome \
  --virtual-monitor 1280x800 --virtual-monitor 800x600 >"$work/gnome-shell.log" 2>&1 &
procs+=($!)
export WAYLAND_DISPLAY=tockel-gnome

shell_eval() { # script: prints the answer's value, fails when the Shell did not run it
  "$py" -c 'import json, sys, dbus
shell = dbus.SessionBus().get_object("org.gnome.Shell", "/org/gnome/Shell", introspect=False)
done, value = shell.Eval(sys.argv[1], dbus_interface="org.gnome.Shell", timeout=10)
if not done:
    sys.exit(1)
# The value comes as JSON: a text is printed as it stands.
value = json.loads(value) if value else ""
print(value if isinstance(value, str) else json.dumps(value))' "$1" 2>/dev/null
}
end=$((SECONDS + 40))
until [ "$(shell_eval 'Main.layoutManager._startingUp')" = false ] || [ $SECONDS -ge $end ]; do
  sleep 0.3
done
if [ "$(shell_eval 'Main.layoutManager._startingUp')" != false ]; then
  bad "GNOME Shell starts"
  exit 1
fi
shell_eval 'Main.overview.hide()' >/dev/null
monitors=$(shell_eval '[...Array(global.display.get_n_monitors()).keys()].map(i => {
  const r = global.display.get_monitor_geometry(i); return [r.x, r.y, r.width, r.height].join(" "); }).join(";")')
# The top bar is on the primary monitor: the frame is looked for below it.
bar=$(shell_eval 'Main.panel.height')
primary=$(shell_eval 'global.display.get_primary_monitor()')
echo "  monitors: $monitors (primary $primary, top bar $bar px)"
mark "the Shell shows two monitors" "" '[ "$(echo "$monitors" | tr ";" "\n" | wc -l)" -eq 2 ]'

# The titles of the program's windows, one a line.
windows() {
  shell_eval 'global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() == '"$1"').map(w => w.get_title()).join("\\n")'
}
wait_window() { # pid title seconds
  local end=$((SECONDS + $3))
  while [ $SECONDS -lt $end ]; do
    windows "$1" | grep -qx "$2" && return 0
    sleep 0.3
  done
  return 1
}
close_windows() { # pid: closes them all and waits until they are gone
  local end=$((SECONDS + 5))
  shell_eval 'global.get_window_actors().map(a => a.meta_window).filter(w => w.get_pid() == '"$1"').forEach(w => w.delete(global.get_current_time()))' >/dev/null
  while [ -n "$(windows "$1")" ] && [ $SECONDS -lt $end ]; do sleep 0.2; done
}

# The Wayland platform plugin leaves a small block behind in a library unloaded at exit, which the
# leak check can neither name nor suppress; the other tests check the program's own leaks.
# Which picture each change rendered, and why a change was made again, go to its log, shown when
# a check fails.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=wayland \
  QT_LOGGING_RULES="tockel.picture=true;tockel.desktop.info=true" "$work/Tockel/Tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
procs+=($tockel)

# No tray host: one notification, shown by the Shell, says how to reach the program (the Shell's
# own notices, such as the one about the test extension, are left out).
notices() {
  shell_eval 'Main.messageTray.getSources().filter(s => !(s instanceof imports.ui.messageTray.SystemNotificationSource)).map(s => s.notifications.map(n => s.title + "|" + n.title + "|" + n.bannerBodyText).join("\\n")).join("\\n")' | grep -v '^$'
}
end=$((SECONDS + 30))
until [ -n "$(notices)" ] || [ $SECONDS -ge $end ]; do sleep 0.5; done
notice=$(notices)
echo "$notice" | sed 's/^/  notification: /'
mark "with no tray host the Shell shows one notification naming tockel --today" "" \
  '[ "$(echo "$notice" | grep -c .)" -eq 1 ] && [[ "${notice,,}" == *"tockel --today"* ]]'

# The Shell's banners would cover the pictures in the screenshots.
shell_eval 'Main.messageTray.getSources().forEach(s => s.destroy()); Main.messageTray.bannerBlocked = true' >/dev/null

# The AppIndicator extension: a tray host that comes after the program.
gsettings set org.gnome.shell enabled-extensions "['$evaluator', '$appindicator']"
registered() {
  dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
    org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
    string:RegisteredStatusNotifierItems 2>/dev/null | sed -n 's/^ *string "\(:[0-9.]*\)@\?\(\/.*\)"$/\1 \2/p' | head -n 1
}
end=$((SECONDS + 30))
item=""
until [ -n "$item" ] || [ $SECONDS -ge $end ]; do
  item=$(registered)
  [ -z "$item" ] && sleep 0.3
done
state=$(shell_eval 'const e = Main.extensionManager.lookup("'"$appindicator"'"); e ? e.state + " " + (e.error || "") : "none"')
echo "  $appindicator: state $state"
# The extension lists the item as "BUSNAME@PATH" and draws one icon in the top bar for each.
icons=$(shell_eval 'Main.panel.statusArea ? Object.keys(Main.panel.statusArea).filter(k => k.startsWith("appindicator-")).length : 0')
mark "the icon is in the top bar (the extension took the item)" icon '[ -n "$item" ] && [ "${icons:-0}" -ge 1 ]'
sni() { "$py" "$here/../sni_host.py" "$@"; }

# The Shell's screenshot of the whole stage, every monitor in it.
shot() { # name
  rm -f "$work/$1.png"
  gnome-screenshot -f "$work/$1.png" >>"$work/gnome-screenshot.log" 2>&1
  [ -n "$shots" ] && [ -f "$work/$1.png" ] && mkdir -p "$shots" && cp "$work/$1.png" "$shots/gnome-$1.png"
  [ -f "$work/$1.png" ]
}
# A pointer of the Shell's own (a virtual input device) clicks as a user would: the centre of the
# icon, or of the item with that label in the icon's open menu. Prints nothing when not there.
icon_centre() {
  shell_eval 'const k = Object.keys(Main.panel.statusArea).find(k => k.startsWith("appindicator-"));
const a = k && Main.panel.statusArea[k]; if (!a) throw new Error("no icon");
const [x, y] = a.get_transformed_position(); const [w, h] = a.get_transformed_size();
`${Math.round(x + w / 2)} ${Math.round(y + h / 2)}`'
}
item_centre() { # label
  shell_eval 'const k = Object.keys(Main.panel.statusArea).find(k => k.startsWith("appindicator-"));
const m = Main.panel.statusArea[k].menu; if (!m.isOpen) throw new Error("closed");
const i = m._getMenuItems().find(i => i.label && i.label.text == '"$("$py" -c 'import json, sys; print(json.dumps(sys.argv[1]))' "$1")"');
const [x, y] = i.get_transformed_position(); const [w, h] = i.get_transformed_size();
`${Math.round(x + w / 2)} ${Math.round(y + h / 2)}`'
}
first_item() {
  shell_eval 'const k = Object.keys(Main.panel.statusArea).find(k => k.startsWith("appindicator-"));
const m = Main.panel.statusArea[k].menu; if (!m.isOpen) throw new Error("closed");
m._getMenuItems()[0].label.text'
}
click_at() { # "X Y"
  local x y
  read -r x y <<<"$1"
  shell_eval 'const Clutter = imports.gi.Clutter;
if (!global._tockelPointer) global._tockelPointer = Clutter.get_default_backend().get_default_seat()
  .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const p = global._tockelPointer; const t = imports.gi.GLib.get_monotonic_time();
p.notify_absolute_motion(t, '"$x"', '"$y"');
p.notify_button(t + 1000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.PRESSED);
p.notify_button(t + 2000, Clutter.BUTTON_PRIMARY, Clutter.ButtonState.RELEASED); ""' >/dev/null
}
wait_item() { # label: its centre once the menu shows it
  local end=$((SECONDS + 10)) at
  while [ $SECONDS -lt $end ]; do
    at=$(item_centre "$1")
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.3
  done
  return 1
}

if [ -n "$item" ]; then
  menu=$(sni menu "$item" 2>&1)
  echo "$menu" | sed 's/^/  menu: /'
  sni activate "$item" >/dev/null 2>&1
  mark "Activate (a double click) opens Today Reminder" "" 'wait_window "$tockel" "Today Reminder" 15'
  # A copied application folder has no desktop entry installed: its windows name the program.
  app=$(shell_eval 'global.get_window_actors().map(a => a.meta_window).filter(w => w.get_title() == "Today Reminder").map(w => w.get_wm_class()).join(" ")')
  mark "the window's application id is Tockel" "" '[ "$app" = Tockel ]'
  close_windows "$tockel"

  # One click on the icon opens the exported menu; its first item opens today's list.
  icon_at=$(icon_centre)
  click_at "$icon_at"
  at=$(wait_item "Today's Reminders")
  top=$(first_item)
  echo "  icon at $icon_at; first item \"$top\" at $at"
  shot menu
  click_at "$at"
  mark "one click opens the menu; its first item, \"Today's Reminders\", opens Today Reminder" click \
    '[ "$top" = "Today'"'"'s Reminders" ] && [ -n "$at" ] && wait_window "$tockel" "Today Reminder" 15'
  sleep 1
  shot today
  close_windows "$tockel"
  click_at "$icon_at"
  at=$(wait_item "Add A New Reminder")
  echo "  \"Add A New Reminder\" at $at"
  click_at "$at"
  mark "the menu's Add A New Reminder opens the add dialog" menu \
    '[ -n "$at" ] && wait_window "$tockel" "Add A New Reminder" 15'
  close_windows "$tockel"
fi

# The picture: fitted to the smaller monitor, whole and centred on each; each monitor is cut from
# the screenshot of the stage.
# One line per monitor: "frame WxH+X+Y", then what is wrong with it if anything.
frames_now() { # colour
  local geometry index=0 x y w h
  shot "frames-$1" || { echo "no screenshot"; return; }
  while read -r geometry; do
    if [ "$index" = "$primary" ]; then
      read -r x y w h <<<"$geometry"
      geometry="$x $((y + bar)) $w $((h - bar))"
    fi
    index=$((index + 1))
    frame_on "$work/frames-$1.png" "$geometry" "$1" | tr '\n' ' '
    echo
  done < <(echo "$monitors" | tr ';' '\n')
}
# Waits until every monitor shows the framed picture of one of the colours; prints that colour,
# then each monitor's line. Fails with the last lines found.
# Every value read is also kept in uris.txt, so that the values' order can be checked.
uri() { gsettings get org.gnome.desktop.background picture-uri | tee -a "$work/uris.txt"; }
# Waits until every monitor shows the framed picture of one of the colours, with the same
# picture-uri before and after the screenshot; prints that colour, the picture-uri, then each
# monitor's line. Fails with the last lines found.
wait_frames() { # seconds colour...
  local end=$((SECONDS + $1)) c all before
  shift
  while :; do
    for c in "$@"; do
      before=$(uri)
      all=$(frames_now "$c")
      if ! echo "$all" | grep -q -v '^frame [0-9x+]* $' && [ "$(uri)" = "$before" ]; then
        printf '%s\n%s\n%s\n' "$c" "$before" "$all"
        return 0
      fi
    done
    [ $SECONDS -ge $end ] && { printf '%s\n%s\n%s\n' none "$before" "$all"; return 1; }
    sleep 0.5
  done
}
result=$(wait_frames 20 0000FF 00FF00)
first=$(echo "$result" | head -n 1)
echo "$result" | tail -n +3 | sed 's/^/  first picture: /'
mark "each monitor shows the whole framed picture" shown '[ "$first" != none ]'
frames=$(echo "$result" | tail -n +3 | awk 'NF { printf "%s%s", (n++ ? ", " : ""), $2 }')
second=00FF00
[ "$first" = 00FF00 ] && second=0000FF
# The rotation rests one turn after each full cycle: the other picture may take two turns.
result=$(wait_frames 35 "$second")
rc=$?
echo "$result" | tail -n +3 | sed 's/^/  next picture: /'
mark "the next picture, through the same file, shows whole on each monitor" "" '[ "$rc" -eq 0 ]'
# The values one after the other, each once: both spellings of the same tmp.bmp, in turns.
uris=$(uniq "$work/uris.txt")
echo "$uris" | sed 's/^/  picture-uri: /'
plain=$(echo "$uris" | sed 's|/\./|/|' | sort -u)
mark "picture-uri names tmp.bmp, in its two spellings in turns" setting \
  '[ "$(echo "$uris" | grep -c .)" -ge 2 ] && [ "$(echo "$plain" | grep -c .)" -eq 1 ] && [[ "$plain" == *"/Tockel/tmp.bmp'"'"'" ]]'
mark "picture-options is centred" "" '[ "$(gsettings get org.gnome.desktop.background picture-options)" = "'"'"'centered'"'"'" ]'
[ -f "$work/tockel.log" ] && grep -i 'warn\|error' "$work/tockel.log" | head -n 5 | sed 's/^/  log: /'

echo "$passed passed, $failed failed"
echo "ROW | GNOME Shell 43 Wayland | shell, then Tockel, then the tray host | ${row[icon]} | ${row[click]} | ${row[menu]} | ${row[shown]} | ${row[setting]} | ${frames:-none}"
[ "$failed" -eq 0 ]
