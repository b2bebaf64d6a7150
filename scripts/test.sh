#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test. Tests that need a real X display get a private Xvfb started here.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build-tests
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCKEL_SANITIZE=ON -DTOCKEL_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

pidfile=$(mktemp)
DISPLAY=$(./scripts/xvfb.sh "$pidfile")
export DISPLAY
trap 'kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"' EXIT
unset WAYLAND_DISPLAY

(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 600)

# A short, bounded fuzzing run of the picture decoders (clang's libFuzzer).
tests/fuzz/run.sh 20
