#!/usr/bin/env bash
# Installs Tockel for the current user, or removes it again.
#
#   ./scripts/install.sh                        build in Release and install under ~/.local
#   ./scripts/install.sh --uninstall            remove the program, keep the reminders and settings
#   ./scripts/install.sh --uninstall --purge    remove the application folder with everything in it
#
# Options: --prefix DIR (instead of ~/.local), --build DIR (install from that build, built already).
#
# Under the prefix: lib/tockel/ is the application folder (the program, its reader of Jet files and
# its sound module beside DB1.MDB, cfg.ini, skins/, WallPaper/, tmp.bmp), bin/tockel the launcher,
# the desktop entry, icon and AppStream data under share/applications, share/icons, share/metainfo.
# Installing again replaces the program and never the user's DB1.MDB, cfg.ini, wallpaper pictures
# or tmp.bmp.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"

prefix="$HOME/.local"
build=""
mode=install
purge=no
while [ $# -gt 0 ]; do
  case "$1" in
  --prefix) prefix="${2:?--prefix needs a folder}"; shift 2 ;;
  --build) build="${2:?--build needs a folder}"; shift 2 ;;
  --uninstall) mode=uninstall; shift ;;
  --purge) purge=yes; shift ;;
  -h | --help) sed -n '2,15s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "install.sh: unknown argument '$1' (try --help)" >&2; exit 2 ;;
  esac
done
case "$prefix" in
/*) ;;
*) prefix="$PWD/$prefix" ;;
esac
# Desktop entries cannot name every path; these characters are refused rather than mangled.
if [[ "$prefix" == *[%$'\n\t\r']* ]]; then
  echo "install.sh: the prefix must not hold '%', tabs or line breaks: $prefix" >&2
  exit 2
fi

app_id=org.tockel.Tockel
appdir="$prefix/lib/tockel"
program="$appdir/Tockel"
launcher="$prefix/bin/tockel"
entry="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
icons="$prefix/share/icons/hicolor"
autostart="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/Tockel.desktop"

# The program path as a Desktop Entry Exec argument: double quotes when a reserved character is in
# it (with ", `, $ and \ escaped), then the string escapes of the entry's values.
exec_arg() {
  local path="$1" quoted c i
  if [[ "$path" == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\(\)\`]* ]]; then
    quoted='"'
    for ((i = 0; i < ${#path}; i++)); do
      c="${path:i:1}"
      case "$c" in
      \" | \` | \$ | \\) quoted+="\\$c" ;;
      *) quoted+="$c" ;;
      esac
    done
    path="$quoted\""
  fi
  printf '%s' "${path//\\/\\\\}"
}

# An autostart entry as the program itself writes it, naming the installed copy.
write_autostart() {
  mkdir -p "$(dirname "$autostart")"
  printf '[Desktop Entry]\nType=Application\nName=Tockel\nExec=%s\n' "$(exec_arg "$program")" \
    >"$autostart.new"
  mv -f "$autostart.new" "$autostart"
}

autorun_in_settings() {
  [ -f "$appdir/cfg.ini" ] &&
    awk -F= 'tolower($0) ~ /^\[/ { run = (tolower($0) ~ /^\[run\][[:space:]]*$/) }
             run && tolower($1) ~ /^[[:space:]]*autorun[[:space:]]*$/ { v = $2; gsub(/[[:space:]\r]/, "", v); found = (v == "true") }
             END { exit !found }' "$appdir/cfg.ini"
}

uninstall() {
  rm -f "$entry" "$metainfo"
  rm -f "$icons"/*/apps/"$app_id".png "$icons"/scalable/apps/"$app_id".svg
  if [ -L "$launcher" ] && [ "$(readlink "$launcher")" = "$program" ]; then
    rm -f "$launcher"
  fi
  if [ -f "$autostart" ] && grep -qF "Exec=$(exec_arg "$program")" "$autostart"; then
    rm -f "$autostart"
  fi
  if [ "$purge" = yes ]; then
    rm -rf "$appdir"
    echo "Removed Tockel and its application folder $appdir"
  else
    rm -rf "$program" "$appdir/tockel-jet-reader" "$appdir/tockel-sound.so" "$appdir/REMINDER.WAV" \
      "$appdir/skins"
    rmdir "$appdir" 2>/dev/null || true
    if [ -d "$appdir" ]; then
      echo "Removed Tockel; kept the reminders and settings in $appdir (--purge removes them)"
    else
      echo "Removed Tockel"
    fi
  fi
}

install() {
  if [ -z "$build" ]; then
    "$source_dir/scripts/install-deps.sh"
    (cd "$source_dir" && cmake --preset release &&
      cmake --build build --target app tockel_desktop -j"$(nproc)")
    build="$source_dir/build"
  fi
  local built="$build/Tockel" stage="$build/desktop"
  for f in "$built/Tockel" "$built/tockel-jet-reader" "$built/tockel-sound.so" \
    "$built/REMINDER.WAV" "$built/skins" "$stage/DB1.MDB" "$stage/tockel.desktop.in" "$stage/share"; do
    [ -e "$f" ] || { echo "install.sh: $f is missing; build first" >&2; exit 1; }
  done

  mkdir -p "$appdir" "$(dirname "$launcher")" "$(dirname "$entry")"
  # The program's own files are replaced; a running copy keeps its old executable until it ends.
  rm -f "$program.new"
  cp "$built/Tockel" "$program.new"
  mv -f "$program.new" "$program"
  rm -f "$appdir/tockel-jet-reader.new"
  cp "$built/tockel-jet-reader" "$appdir/tockel-jet-reader.new"
  mv -f "$appdir/tockel-jet-reader.new" "$appdir/tockel-jet-reader"
  rm -f "$appdir/tockel-sound.so.new"
  cp "$built/tockel-sound.so" "$appdir/tockel-sound.so.new"
  mv -f "$appdir/tockel-sound.so.new" "$appdir/tockel-sound.so"
  cp -f "$built/REMINDER.WAV" "$appdir/REMINDER.WAV"
  rm -rf "$appdir/skins"
  cp -r "$built/skins" "$appdir/skins"
  # The user's files: put there once, never replaced.
  [ -e "$appdir/DB1.MDB" ] || cp "$stage/DB1.MDB" "$appdir/DB1.MDB"
  [ -e "$appdir/WallPaper" ] || cp -r "$built/WallPaper" "$appdir/WallPaper"

  ln -sfn "$program" "$launcher"
  cp -r "$stage/share/." "$prefix/share/"
  local exec
  # Escaped for sed's replacement text.
  exec="$(exec_arg "$program" | sed -e 's/[\\&|]/\\&/g')"
  sed -e "s|@EXEC@|$exec|g" -e "s|@ICON@|$app_id|g" "$stage/tockel.desktop.in" >"$entry.new"
  mv -f "$entry.new" "$entry"

  if [ -e "$autostart" ] || autorun_in_settings; then
    write_autostart
  fi

  echo "Installed Tockel in $appdir"
  echo "Start it from the application menu, or with: $launcher"
  case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Note: $prefix/bin is not on your PATH" ;;
  esac
}

"$mode"
