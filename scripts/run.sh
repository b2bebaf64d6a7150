#!/usr/bin/env bash
# Installs what is missing, builds Tockel in Release and starts it from its application folder.
# Without a display it first starts a virtual one (Xvfb) with a tray host, says so, and saves a
# screenshot of that screen once Tockel is up.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake --preset release
cmake --build --preset app -j"$(nproc)"

app=build/Tockel/Tockel
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting $app"
  exec "$app"
fi

# The virtual display and the tray host started here end with Tockel (or with this script).
pidfile=$(mktemp)
helpers=()
cleanup() {
  [ "${#helpers[@]}" -gt 0 ] && kill "${helpers[@]}" 2>/dev/null
  [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
  rm -f "$pidfile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

DISPLAY=$(./scripts/xvfb.sh "$pidfile")
export DISPLAY
echo "No display found: started a virtual X display $DISPLAY (Xvfb) with a tray host (trayer)."
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
helpers+=($!)
sleep 1

echo "Starting $app"
"$app" &
tockel=$!
sleep 5
shot="$PWD/build/screenshot.png"
import -window root "$shot" && echo "Screenshot of the virtual screen: $shot"
echo "Tockel runs in the tray of $DISPLAY (pid $tockel); stop it with: kill $tockel"
echo "(the virtual display and the tray host stop when Tockel exits)"
helpers+=("$tockel")
wait "$tockel" || true
