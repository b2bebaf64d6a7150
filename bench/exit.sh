#!/usr/bin/env bash
# Time to end: a copy of the application folder runs in a tray (trayer) on its own Xvfb, and is
# ended by each way in turn, a fresh copy each time: "exit" from the tray menu, "Tockel --exit",
# SIGTERM, SIGINT and SIGHUP. For each, the milliseconds from the request to the icon's going and
# from the icon's going to the end of the process, as the minimum and the median of the rounds.
#   bench/exit.sh APPLICATION_FOLDER [rounds, default 3]
# Needs Xvfb, trayer, xdotool and x11-utils (xwininfo).
set -u
# Job control, so that the background copies take SIGINT (a script's background jobs ignore it).
set -m
root=$(cd "$(dirname "$0")/.." && pwd)
appdir=$(cd "$1" && pwd)
rounds=${2:-3}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

DISPLAY=$("$root/scripts/xvfb.sh" "$work/xvfb.pid") || exit 1
export DISPLAY
pids+=("$(cat "$work/xvfb.pid")")
cp -r "$appdir" "$work/Tockel"
rm -f "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
program="$work/Tockel/Tockel"

trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
sleep 2

now_ms() { echo $(($(date +%s%N) / 1000000)); }
find_icon() {
  local i w
  for i in $(seq 1 60); do
    w=$(xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
      eval "$(xdotool getwindowgeometry --shell "$w")"; [ "$WIDTH" -le 64 ] && echo "$w"; done | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}
shown() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }

# One round of one way: prints "request-to-icon icon-to-end" in milliseconds.
measure() {
  local way=$1 p icon start gone end
  "$program" >>"$work/tockel.log" 2>&1 &
  p=$!
  icon=$(find_icon) || { kill "$p"; wait "$p"; echo "- -"; return; }
  # Past the start-up's wallpaper change: the copy is idle.
  sleep 6
  case $way in
    menu)
      eval "$(xdotool getwindowgeometry --shell "$icon")"
      xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
      sleep 1
      start=$(now_ms)
      xdotool key Up Return
      ;;
    command)
      start=$(now_ms)
      "$program" --exit &
      ;;
    *)
      start=$(now_ms)
      kill "-$way" "$p"
      ;;
  esac
  while shown "$icon" && kill -0 "$p" 2>/dev/null && [ "$(($(now_ms) - start))" -lt 30000 ]; do :; done
  gone=$(now_ms)
  local deadline=$(($(now_ms) + 30000))
  while kill -0 "$p" 2>/dev/null && [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.005; done
  end=$(now_ms)
  kill -KILL "$p" 2>/dev/null
  wait "$p"
  echo "$((gone - start)) $((end - gone))"
}

stats() { # numbers on stdin: minimum and median
  sort -n | awk '{ v[NR] = $1 } END { printf "min %5d  median %5d", v[1], v[int((NR + 1) / 2)] }'
}

printf '%-8s  %-28s  %s\n' way "request to icon gone (ms)" "icon gone to end (ms)"
for way in menu command TERM INT HUP; do
  : >"$work/times"
  for _ in $(seq 1 "$rounds"); do measure "$way" >>"$work/times"; done
  printf '%-8s  %-28s  %s\n' "$way" "$(cut -d' ' -f1 "$work/times" | stats)" \
    "$(cut -d' ' -f2 "$work/times" | stats)"
done
