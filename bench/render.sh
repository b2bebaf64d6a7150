#!/usr/bin/env bash
# Wallpaper rendering benchmark: our render of photographic JPEGs (a screen-sized one that needs no
# resize, 12, 24 and 48 megapixels, one progressive) and a 24-megapixel bitmap to a 1920x1080 screen,
# beside djpeg at the same DCT scale, djpeg at 1/8 (the decoding floor) and vipsthumbnail, plus the
# time to refuse a header claiming more than the size limit. Every command writes a BMP file. The
# commands take turns round by round, so a change in the machine's load touches them alike; each
# ratio is given for the minimum and for the median of the rounds. Builds a Release tree of its own.
#   bench/render.sh [rounds, default 7]
# Needs djpeg (libjpeg-turbo-progs) and vipsthumbnail (libvips-tools).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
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
make_picture screen.jpg gen-jpeg $screen_w $screen_h 90 0
make_picture photo12.jpg gen-jpeg 4000 3000 90 0
make_picture photo24.jpg gen-jpeg 6000 4000 90 0
make_picture photo48.jpg gen-jpeg 8000 6000 90 0
make_picture progressive24.jpg gen-jpeg 6000 4000 90 1
make_picture photo24.bmp gen-bmp 6000 4000
[ -s "$data/huge.jpg" ] || "$bench" gen-huge "$data/huge.jpg" "$data/huge.bmp"

# One round: each command once, in turn. Values are "wall/cpu" in ms.
once() { "$bench" time 1 "$@" | awk '{print $1 "/" $2}'; }
# min and median of a list of numbers: "min median".
stats() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {printf "%.2f %.2f", v[1], v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
check() { # label, value, comparison, limit
  local verdict=ok
  awk -v v="$2" -v l="$4" "BEGIN { exit !(v $3 l) }" || { verdict=MISSED; missed=1; }
  printf '  %-66s %8s %s %-6s %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
missed=0

printf '\nScreen %dx%d; %d rounds, the commands taking turns in each round.\n' "$screen_w" "$screen_h" "$rounds"
printf 'djpeg and our render are single-threaded: their ratios use CPU time (user+system), which\n'
printf 'the load of other programs does not inflate. vipsthumbnail uses threads: wall time.\n'
printf 'Each ratio: at the minimum of the rounds / at their median.\n\n'

for name in screen.jpg photo12.jpg photo24.jpg photo48.jpg progressive24.jpg photo24.bmp; do
  file=$data/$name
  info=$("$bench" render "$file" $screen_w $screen_h "$out/ours.bmp")
  decoded=$(awk '{print $2}' <<<"$info")
  output=$(awk '{print $4}' <<<"$info")
  peak=$(awk '{print $8}' <<<"$info")
  scale=-
  if [[ $name == *.jpg ]]; then
    width=$(rdjpgcom -verbose "$file" | sed -n 's/^JPEG image is \([0-9]*\)w.*/\1/p')
    scale="$(( ${decoded%x*} * 8 / width ))/8"
  fi
  ours_cpu='' djpeg_cpu='' floor_cpu='' ours_wall='' vips_wall=''
  for ((r = 0; r < rounds; r++)); do
    t=$(once "$bench" render "$file" $screen_w $screen_h "$out/ours.bmp")
    ours_cpu+=" ${t#*/}" ours_wall+=" ${t%/*}"
    t=$(once vipsthumbnail "$file" -s ${screen_w}x${screen_h} -o "$out/vips.bmp")
    vips_wall+=" ${t%/*}"
    if [[ $name == *.jpg ]]; then
      t=$(once djpeg -scale "$scale" -bmp -outfile "$out/djpeg.bmp" "$file")
      djpeg_cpu+=" ${t#*/}"
      t=$(once djpeg -scale 1/8 -bmp -outfile "$out/floor.bmp" "$file")
      floor_cpu+=" ${t#*/}"
    fi
  done
  read -r ours_min ours_med <<<"$(stats <<<"$ours_cpu")"
  read -r oursw_min oursw_med <<<"$(stats <<<"$ours_wall")"
  read -r vips_min vips_med <<<"$(stats <<<"$vips_wall")"
  printf '%s (%s, decoded at %s, scale %s): ours %s ms CPU (min), %s (median); peak %s KB above baseline\n' \
    "$name" "$output" "$decoded" "$scale" "$ours_min" "$ours_med" "$peak"
  if [[ $name == *.jpg ]]; then
    read -r dj_min dj_med <<<"$(stats <<<"$djpeg_cpu")"
    read -r fl_min fl_med <<<"$(stats <<<"$floor_cpu")"
    limit=1.10
    [[ $name == screen.jpg ]] && limit=1.05
    [[ $name == progressive* ]] && limit=1.15
    check "ours / djpeg -bmp at the same scale (CPU, min)" "$(ratio "$ours_min" "$dj_min")" '<=' $limit
    check "ours / djpeg -bmp at the same scale (CPU, median)" "$(ratio "$ours_med" "$dj_med")" '<=' $limit
    printf '  %-66s %8s\n' "ours / djpeg -scale 1/8 -bmp, the decoding floor (CPU, min/median)" \
      "$(ratio "$ours_min" "$fl_min")/$(ratio "$ours_med" "$fl_med")"
  fi
  case $name in
  photo*.jpg) check "vipsthumbnail / ours (wall, median)" "$(ratio "$vips_med" "$oursw_med")" '>=' 2 ;;
  *.bmp) check "vipsthumbnail / ours (wall, median)" "$(ratio "$vips_med" "$oursw_med")" '>=' 10 ;;
  *) printf '  %-66s %8s\n' "vipsthumbnail / ours (wall, min/median)" \
       "$(ratio "$vips_min" "$oursw_min")/$(ratio "$vips_med" "$oursw_med")" ;;
  esac
  [[ $name == progressive* ]] || check "peak memory above baseline (KB)" "$peak" '<=' 16384
done

printf '\nRefusing a picture by its header\n'
for name in huge.jpg huge.bmp; do
  us=$("$bench" refuse "$data/$name" 2000 | awk '{print $2}')
  check "$name (65000x65000 header): refused in (us)" "$us" '<' 1000
done
exit $missed
