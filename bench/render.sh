#!/usr/bin/env bash
# Wallpaper rendering benchmark: our render of photographic JPEGs (12, 24 and 48 megapixels, one
# progressive) and a 24-megapixel bitmap to a 1920x1080 screen, side by side with djpeg at the same
# DCT scale, djpeg at 1/8 (the decoding floor) and vipsthumbnail, plus the time to refuse a header
# claiming more than the size limit. Builds a Release tree of its own.
#   bench/render.sh [runs per measurement, default 7]
# Needs djpeg (libjpeg-turbo-progs) and vipsthumbnail (libvips-tools).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
build=${BENCH_BUILD_DIR:-$root/build-bench}
data=$build/render-data
out=$build/render-out
screen_w=1920
screen_h=1080

for tool in djpeg rdjpgcom vipsthumbnail; do
  command -v "$tool" >/dev/null || { echo "$tool not found (scripts/install-deps.sh)"; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKEL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target tockel_render_bench >/dev/null
bench=$build/bench/render/tockel_render_bench

mkdir -p "$data" "$out"
make_picture() { # name, generator arguments...
  local name=$1
  shift
  [ -s "$data/$name" ] || { echo "generating $name"; "$bench" "$@" "$data/$name"; }
}
make_picture photo12.jpg gen-jpeg 4000 3000 90 0
make_picture photo24.jpg gen-jpeg 6000 4000 90 0
make_picture photo48.jpg gen-jpeg 8000 6000 90 0
make_picture progressive24.jpg gen-jpeg 6000 4000 90 1
make_picture photo24.bmp gen-bmp 6000 4000
[ -s "$data/huge.jpg" ] || "$bench" gen-huge "$data/huge.jpg" "$data/huge.bmp"

timed() { "$bench" time "$runs" "$@" | awk '{print $1 "/" $2}'; } # wall/cpu
wall() { echo "${1%/*}"; }
cpu() { echo "${1#*/}"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
check() { # label, value, comparison, limit
  local verdict=ok
  awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }" || { verdict=MISSED; missed=1; }
  printf '  %-62s %8s %s %-6s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
missed=0

printf '\nScreen %dx%d; median of %d runs of each whole process; wall/CPU (user+system) in ms\n' \
  "$screen_w" "$screen_h" "$runs"
printf 'djpeg and our render are single-threaded: their ratios use CPU time, which the load of\n'
printf 'other programs on the machine does not inflate. vipsthumbnail uses threads: wall time.\n\n'
printf '%-18s %-9s %-9s %-5s %15s %15s %15s %15s %15s %8s\n' picture output decoded scale ours \
  "djpeg-N/8-bmp" "djpeg-N/8" "djpeg-1/8" vipsthumbnail "peak-KB"
results=()
for name in photo12.jpg photo24.jpg photo48.jpg progressive24.jpg photo24.bmp; do
  file=$data/$name
  info=$("$bench" render "$file" $screen_w $screen_h "$out/ours.bmp")
  decoded=$(awk '{print $2}' <<<"$info")
  output=$(awk '{print $4}' <<<"$info")
  peak=$(awk '{print $8}' <<<"$info")
  ours=$(timed "$bench" render "$file" $screen_w $screen_h "$out/ours.bmp")
  vips=$(timed vipsthumbnail "$file" -s ${screen_w}x${screen_h} -o "$out/vips.v")
  scale=- djbmp=- djonly=- floor=-
  if [[ $name == *.jpg ]]; then
    width=$(rdjpgcom -verbose "$file" | sed -n 's/^JPEG image is \([0-9]*\)w.*/\1/p')
    scale="$(( ${decoded%x*} * 8 / width ))/8"
    djbmp=$(timed djpeg -scale "$scale" -bmp -outfile "$out/djpeg.bmp" "$file")
    djonly=$(timed djpeg -scale "$scale" -outfile /dev/null "$file")
    floor=$(timed djpeg -scale 1/8 -outfile /dev/null "$file")
  fi
  printf '%-18s %-9s %-9s %-5s %15s %15s %15s %15s %15s %8s\n' "$name" "$output" "$decoded" \
    "$scale" "$ours" "$djbmp" "$djonly" "$floor" "$vips" "$peak"
  results+=("$name $ours $djbmp $djonly $floor $vips $peak")
done

printf '\nTargets\n'
for line in "${results[@]}"; do
  read -r name ours djbmp djonly floor vips peak <<<"$line"
  case $name in
  photo*.jpg)
    check "$name: ours / djpeg -bmp at the same scale (CPU)" "$(ratio "$(cpu "$ours")" "$(cpu "$djbmp")")" '<=' 1.10
    check "$name: vipsthumbnail / ours (wall)" "$(ratio "$(wall "$vips")" "$(wall "$ours")")" '>=' 2
    check "$name: peak memory above baseline (KB)" "$peak" '<=' 16384
    printf '  %-62s %8s\n' "$name: ours / djpeg -scale 1/8, the decoding floor (CPU)" \
      "$(ratio "$(cpu "$ours")" "$(cpu "$floor")")"
    ;;
  progressive*.jpg)
    check "$name: ours / djpeg decode alone at the same scale (CPU)" "$(ratio "$(cpu "$ours")" "$(cpu "$djonly")")" '<=' 1.15
    printf '  %-62s %8s\n' "$name: vipsthumbnail / ours (wall)" "$(ratio "$(wall "$vips")" "$(wall "$ours")")"
    printf '  %-62s %8s\n' "$name: peak memory above baseline (KB)" "$peak"
    ;;
  *.bmp)
    check "$name: vipsthumbnail / ours (wall)" "$(ratio "$(wall "$vips")" "$(wall "$ours")")" '>=' 10
    check "$name: peak memory above baseline (KB)" "$peak" '<=' 16384
    ;;
  esac
done
for name in huge.jpg huge.bmp; do
  us=$("$bench" refuse "$data/$name" 2000 | awk '{print $2}')
  check "$name (65000x65000 header): refused in (us)" "$us" '<' 1000
done
exit $missed
