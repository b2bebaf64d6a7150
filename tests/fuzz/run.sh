#!/usr/bin/env bash
# Builds the fuzzers alone with clang (a build of its own, apart from the g++ one): the picture
# decoders, the settings reader, the autostart Exec line and the Jet reader child's output. Each
# runs for a bounded time on its seeds (pictures made with ImageMagick, settings files, install
# paths, a reader's output). Exits non-zero on any finding.
#   tests/fuzz/run.sh [seconds per target, default 20] [build folder, default build-fuzz]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-20}
build=${2:-$root/build-fuzz}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: picture fuzzing skipped"
  exit 0
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2

# Seeds of the run-length decoder: ImageMagick's RLE8 bitmap in the bitmap fuzzer's corpus, and for
# the run-length fuzzer (four bytes of picture, then the stream) runs, absolute runs, deltas and ends.
rleseeds="$build/seeds-rle"
if [ ! -f "$rleseeds/done" ]; then
  mkdir -p "$build/corpus-bmp" "$rleseeds"
  convert -size 23x13 plasma:fractal -seed 1 -type Palette -compress RLE BMP3:"$build/corpus-bmp/rle8.bmp"
  printf '\x07\x03\x00\x04\x03\x01\x00\x03\x02\x03\x01\x00\x00\x00\x02\x02\x01\x02\x02\x00\x01' \
    >"$rleseeds/rle8"
  printf '\x07\x03\x01\x04\x05\x12\x00\x00\x00\x03\x12\x30\x00\x02\x01\x01\x03\x21\x00\x01' \
    >"$rleseeds/rle4"
  touch "$rleseeds/done"
fi

# Seeds: one small picture of each kind the decoders know.
seeds="$build/seeds"
if [ ! -f "$seeds/done" ]; then
  rm -rf "$seeds"
  mkdir -p "$seeds/bmp" "$seeds/jpeg"
  src=(-size 23x13 plasma:fractal -seed 1)
  convert "${src[@]}" BMP3:"$seeds/bmp/rgb24.bmp"
  convert "${src[@]}" BMP2:"$seeds/bmp/core.bmp"
  convert "${src[@]}" -type Palette -compress none BMP3:"$seeds/bmp/pal8.bmp"
  convert "${src[@]}" -colors 16 -type Palette -compress none BMP3:"$seeds/bmp/pal4.bmp"
  convert "${src[@]}" -monochrome BMP3:"$seeds/bmp/mono.bmp"
  convert "${src[@]}" -alpha on BMP:"$seeds/bmp/argb32.bmp"
  convert "${src[@]}" -flip -define bmp:top-down=true BMP3:"$seeds/bmp/topdown.bmp" 2>/dev/null || true
  convert "${src[@]}" -quality 80 "$seeds/jpeg/baseline.jpg"
  convert "${src[@]}" -interlace JPEG "$seeds/jpeg/progressive.jpg"
  convert "${src[@]}" -colorspace Gray "$seeds/jpeg/gray.jpg"
  convert "${src[@]}" -colorspace CMYK "$seeds/jpeg/cmyk.jpg"
  convert "${src[@]}" -sampling-factor 1x1 -define jpeg:restart-interval=1 "$seeds/jpeg/restart.jpg"
  touch "$seeds/done"
fi

# Seeds of the settings reader and the Exec line: a real settings file, hostile install paths.
if [ ! -f "$seeds/text-done" ]; then
  mkdir -p "$seeds/settings" "$seeds/exec"
  printf '[WallPaper]\nDIR=/home/u/Pictures\nWheel Interval=600\n[Run]\nAutoRun=true\n[Skin]\nSkin=Lime\n' \
    >"$seeds/settings/cfg.ini"
  printf '[run]\nautorun = true\n;comment\n[Colors]\nWindow=#102030\n' >"$seeds/settings/lower.ini"
  printf 'opt/Tockel/Tockel' >"$seeds/exec/plain"
  printf 'home/u/a=b%%c/Tockel' >"$seeds/exec/percent-equals"
  printf 'x/$HOME `id` "q" \\/T%%=' >"$seeds/exec/reserved"
  printf 'x/a\nExec=evil%%/To=ckel' >"$seeds/exec/newline"
  touch "$seeds/text-done"
fi

# Seeds of the Jet reader's output: a header, a table of one counter column, one row, its end.
if [ ! -f "$seeds/jet-done" ]; then
  mkdir -p "$seeds/jetframes"
  printf 'H\006\000\000\000\001\000\000\000\344\004T\030\000\000\000\001\000\000\000\011\000TaskAlarm\001\000\004\004\000\002\000IDR\010\000\000\000\004\000\000\000\005\000\000\000E\004\000\000\000\001\000\000\000Z\000\000\000\000' \
    >"$seeds/jetframes/one-row"
  touch "$seeds/jet-done"
fi

# fuzz <kind> <max input length> <seed folders>...: one fuzzer for the given time, its output in
# its own log. The fuzzers run side by side, as many at once as there are processors.
fuzz() {
  local kind=$1 maxlen=$2
  shift 2
  local corpus="$build/corpus-$kind"
  mkdir -p "$corpus"
  {
    echo "== fuzz_$kind for ${seconds}s"
    "$build/fuzz_$kind" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 -max_len="$maxlen" \
      -print_final_stats=1 -artifact_prefix="$build/crash-$kind-" "$corpus" "$@"
  } >"$build/fuzz-$kind.log" 2>&1
}

# The settings fuzzer saves a file per input: on a memory file system the saves cost no sync.
tmp=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && tmp=/dev/shm

kinds=(settings exec jetframes bmp jpeg rle)
jobs=$(nproc)
pids=()
failed=0
for kind in "${kinds[@]}"; do
  case $kind in
    settings | exec | jetframes) TMPDIR="$tmp" fuzz "$kind" 4096 "$seeds/$kind" & ;;
    rle) fuzz rle 65536 "$rleseeds" & ;;
    *) fuzz "$kind" 65536 "$seeds/$kind" & ;;
  esac
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
for kind in "${kinds[@]}"; do
  cat "$build/fuzz-$kind.log"
done
exit "$failed"
