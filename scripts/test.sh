#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# every test. Tests that need a real X display get a private Xvfb started here.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

# Formatting and the layers' include rules come first: they take seconds.
./scripts/check-tree.sh

build=build-tests
cmake --preset sanitize
cmake --build --preset sanitize -j"$(nproc)"

pidfile=$(mktemp)
DISPLAY=$(./scripts/xvfb.sh "$pidfile")
export DISPLAY
trap 'kill "$(cat "$pidfile")" 2>/dev/null || true; rm -f "$pidfile"' EXIT
unset WAYLAND_DISPLAY

# A short, bounded fuzzing run of the picture decoders (clang's libFuzzer); its log is shown only
# when it finds something.
fuzzlog="$build/fuzz.log"
if tests/fuzz/run.sh 20 >"$fuzzlog" 2>&1; then
  echo "Picture fuzzing: no findings (log in $fuzzlog)"
else
  tail -n 80 "$fuzzlog"
  echo "Picture fuzzing found a problem (log in $fuzzlog)"
  exit 1
fi

cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 600
