# What the end-to-end scripts share; sourced by them (after `set -u`).
#
#   e2e_begin                   counters, and a private folder $work removed at exit together with
#                               every process whose pid is in $pids (and the bus of e2e_session_bus)
#   ok / bad NAME, check NAME CONDITION
#   e2e_need_display            fails the script at once when there is no DISPLAY
#   e2e_private_home            HOME, XDG_RUNTIME_DIR and XDG_CONFIG_HOME in $work; sounds to ALSA's
#                               null device
#   e2e_app_folder SRC          a copy of the application folder in $work/Tockel, without settings
#                               or rendered wallpaper
#   e2e_session_bus             a private session bus for the rest of the script, which
#                               activates no installed service
#   e2e_faketime_preload PROGRAM  the LD_PRELOAD that fakes PROGRAM's clocks with libfaketime
#   e2e_gst_registry            GStreamer's plugin registry made in $work by a process without
#                               preloads (one with them must not scan the plugins itself)
#   visible, wait_for, wait_gone, wait_end, press_in, pixel, tray_icons, wait_tray_icon
#   e2e_end [LOG...]            the logs when something failed, then the count; returns the result
#   e2e_start_sway CONFIG       headless sway on CONFIG, its pid in $pids; exports SWAYSOCK and
#                               WAYLAND_DISPLAY, or fails the script when it does not come up
#   e2e_as_nobody SCRIPT APPDIR [FILE...]  as root, runs SCRIPT again as the user "nobody" on a copy
#                               of APPDIR (with FILEs beside it) and exits with its code; as any
#                               other user, or in that second run, returns at once
#
# E2E_PREFIX, when set, starts every PASS and FAIL line's name.

e2e_begin() {
  passed=0
  failed=0
  work=$(mktemp -d)
  pids=()
  E2E_BUS_PID=""
  trap e2e_cleanup EXIT
}

e2e_cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${E2E_BUS_PID:-}" ] && kill "$E2E_BUS_PID" 2>/dev/null
  rm -rf "$work"
}

ok() { echo "PASS: ${E2E_PREFIX:-}$1"; passed=$((passed + 1)); }
bad() { echo "FAIL: ${E2E_PREFIX:-}$1"; failed=$((failed + 1)); }
check() { if eval "$2"; then ok "$1"; else bad "$1"; fi; }

e2e_need_display() {
  [ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY"; echo "0 passed, 1 failed"; exit 1; }
}

e2e_private_home() {
  mkdir -p "$work/run" "$work/config"
  chmod 700 "$work/run"
  export HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
  # No sound device here: ALSA's null device plays the sounds silently.
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
  export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
}

e2e_app_folder() { # source folder
  cp -r "$1" "$work/Tockel"
  rm -f "$work/Tockel/cfg.ini" "$work/Tockel/tmp.bmp"
}

e2e_session_bus() {
  local address
  # A bus that starts none of the installed services: a notification daemon activated by the
  # program's notifications would draw on the display other tests read.
  printf '%s' '<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>' \
    '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>' \
    '<allow own="*"/></policy></busconfig>' >"$work/session-bus.conf"
  { read -r address; read -r E2E_BUS_PID; } < <(dbus-daemon --config-file="$work/session-bus.conf" \
    --fork --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS="$address"
}

# libfaketime, behind the sanitizer runtime of an instrumented build (which must load first).
# Prints nothing when libfaketime is not installed.
e2e_faketime_preload() { # program
  local lib asan
  lib=$(ls /usr/lib/*/faketime/libfaketimeMT.so.1 2>/dev/null | head -n 1)
  [ -n "$lib" ] || return 0
  asan=$(ldd "$1" 2>/dev/null | grep -o '/[^ ]*libasan[^ ]*' | head -n 1)
  echo "${asan:+$asan }$lib"
}

# A program started with the sanitizer runtime and libfaketime preloaded cannot leave the plugin
# scan to a child (which would inherit both), and scanning in the process itself loads every
# plugin, some of which leak. Python's GStreamer binding makes the registry here instead.
e2e_gst_registry() {
  local py
  export GST_REGISTRY="$work/gst-registry.bin" GST_REGISTRY_FORK=no
  for py in python3 /usr/bin/python3; do
    GST_REGISTRY_FORK=yes "$py" -c 'import gi; gi.require_version("Gst", "1.0")
from gi.repository import Gst; Gst.init(None)' 2>/dev/null && return 0
  done
  return 0
}

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }

wait_for() { # title seconds: prints the window once one with that title shows
  local end=$((SECONDS + $2)) w
  while [ $SECONDS -lt $end ]; do
    w=$(visible "$1")
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.3
  done
  return 1
}

wait_gone() { # title seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -z "$(visible "$1")" ] && return 0
    sleep 0.3
  done
  return 1
}

wait_end() { # pid seconds: true once the process has ended
  local end=$((SECONDS + $2))
  while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.2; done
  ! kill -0 "$1" 2>/dev/null
}

press_in() { # window key: keyboard focus follows the pointer without a window manager
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
  sleep 0.3
  xdotool key "$2"
}

pixel() { # x y: the root window's colour there, as #RRGGBB
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1
}

tray_icons() { # the program's small windows inside an XEmbed tray host
  local w
  xdotool search --onlyvisible --classname Tockel 2>/dev/null | while read -r w; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    [ "$WIDTH" -le 64 ] && echo "$w"
  done
}

wait_tray_icon() { # seconds: prints the first icon once there is one
  local end=$((SECONDS + $1)) w
  while [ $SECONDS -lt $end ]; do
    w=$(tray_icons | head -n 1)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.5
  done
  return 1
}

e2e_end() { # logs to show when something failed
  local log
  if [ "$failed" -gt 0 ]; then
    for log in "$@"; do
      [ -f "$log" ] && { echo "--- $(basename "$log")"; cat "$log"; }
    done
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

e2e_as_nobody() { # script appdir [file...]
  local script="$1" app="$2" dir rc
  shift 2
  [ "$(id -u)" -eq 0 ] && [ -z "${TOCKEL_SWAY_USER:-}" ] || return 0
  dir=$(mktemp -d)
  chmod 755 "$dir"
  cp -r "$app" "$dir/Tockel"
  cp "$script" "$(dirname "$script")/lib.sh" "$@" "$dir/"
  chown -R 65534:65534 "$dir"
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env TOCKEL_SWAY_USER=1 HOME="$dir" PATH="$PATH" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    bash "$dir/$(basename "$script")" "$dir/Tockel"
  rc=$?
  rm -rf "$dir"
  exit $rc
}

e2e_start_sway() { # config
  local i sock="" display=""
  sway -c "$1" >"$work/sway.log" 2>&1 &
  pids+=($!)
  for i in $(seq 1 50); do
    sock=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    display=$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v lock | head -n 1)
    [ -n "$sock" ] && [ -n "$display" ] && break
    sleep 0.2
  done
  if [ -z "$sock" ] || [ -z "$display" ]; then
    echo "FAIL: sway did not start"
    cat "$work/sway.log"
    echo "0 passed, 1 failed"
    exit 1
  fi
  export SWAYSOCK="$sock" WAYLAND_DISPLAY="$display"
}
