#!/usr/bin/env bash
# Installs what is missing, builds Tockel in Release and starts it from its application folder.
# Without a display it first starts a virtual one (Xvfb) with a tray host, says so, and saves a
# screenshot of that screen once Tockel is up.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

app=build/Tockel/Tockel
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting $app"
  exec "$app"
fi

DISPLAY=$(./scripts/xvfb.sh)
export DISPLAY
echo "No display found: started a virtual X display $DISPLAY (Xvfb) with a tray host (trayer)."
trayer --edge top --align right --widthtype request --height 32 >/dev/null 2>&1 &
sleep 1

echo "Starting $app"
"$app" &
tockel=$!
sleep 5
shot="$PWD/build/screenshot.png"
import -window root "$shot" && echo "Screenshot of the virtual screen: $shot"
echo "Tockel runs in the tray of $DISPLAY (pid $tockel); stop it with: kill $tockel"
wait "$tockel"
