#!/usr/bin/env bash
# Installs what is missing, builds Tockel in Release and starts it from its application folder.
# Without a display it first starts a virtual one (Xvfb) with a tray host, and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"

app=build/Tockel/Tockel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  DISPLAY=$(./scripts/xvfb.sh)
  export DISPLAY
  echo "No display found: started a virtual X display $DISPLAY (Xvfb) with a tray host (trayer)."
  trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
  sleep 1
fi

echo "Starting $app"
exec "$app"
