#!/usr/bin/env bash
# The performance figures in one run, each case beside its anchor, the two taking turns round by
# round so that a change in the machine's load touches them alike. Every ratio is given at the
# minimum and at the median of the rounds, in processor time (user + system), which the load of
# other programs inflates far less than wall time.
#   - a 24-megapixel 24-bit bitmap and the same picture as a baseline JPEG rendered to 1920x1080,
#     against djpeg decoding the JPEG (no output) at the DCT scale our render uses;
#   - the due check with 10 000 reminders per table right after the connection was closed;
#   - opening today's list with 2 358 reminders due today, and the commits of its rebuild;
#   - start-up on a new user's HOME (no GStreamer registry) until the icon shows in a tray, against
#     a minimal Qt tray program started the same way; the same with the registry present; the
#     processor time of the start and the resident size a few seconds after the icon showed;
#   - the peak resident size of each, and of a start whose wallpaper change is the 24 MP JPEG;
#   - the resident size after 100 wallpaper changes (asked for with --wallpaper, each waited for)
#     through a folder of photographs and bitmaps of 2 to 24 megapixels, against the minimal Qt
#     tray program, in $STEADY_ROUNDS rounds (3 by default: a round takes minutes, and memory is
#     not what the load of other programs changes); the last round's memory by mapping goes to
#     build-bench/steady-smaps.txt.
# Builds the bench tree (build-bench/) with the program, the benchmarks and the anchor.
#   bench/all.sh [rounds, default 9] [parts, default render,due,today,start,steady]
# Needs djpeg (libjpeg-turbo-progs), Xvfb, trayer and gst-inspect-1.0.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-9}
parts=",${2:-render,due,today,start,steady},"
part() { [[ $parts == *",$1,"* ]]; }
build=${BENCH_BUILD_DIR:-$root/build-bench}
data=$build/render-data
out=$build/render-out

for tool in djpeg Xvfb trayer gst-inspect-1.0; do
  command -v "$tool" >/dev/null || { echo "$tool not found (scripts/install-deps.sh)"; exit 1; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCKEL_SANITIZE=OFF \
  -DTOCKEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target app tockel_render_bench bench_due bench_today minimal_tray icon_shown \
  >/dev/null
bench=$build/bench/render/tockel_render_bench
anchor_tray=$build/bench/tray/minimal_tray
icon_shown=$build/bench/tray/icon_shown
appdir=$build/Tockel

# min and median of a list of numbers: "min median".
stats() { tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {printf "%.2f %.2f", v[1], v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
row() { # label, ratio at min, ratio at median, goal
  printf '  %-62s %6s %6s   goal %s\n' "$1" "$2" "$3" "$4"
}
# "wall cpu maxrss" of one run of a command (ms, ms, KB).
once() { "$bench" time 1 "$@"; }

printf '%d rounds, the case and its anchor taking turns. Ratios: at the minimum / at the median.\n\n' \
  "$rounds"

mkdir -p "$data" "$out"
[ -s "$data/photo24.jpg" ] || "$bench" gen-jpeg 6000 4000 90 0 "$data/photo24.jpg"
[ -s "$data/photo24.bmp" ] || "$bench" gen-bmp 6000 4000 "$data/photo24.bmp"

# --- Rendering -----------------------------------------------------------------------------------
if part render; then
info=$("$bench" render "$data/photo24.jpg" 1920 1080 "$out/ours.bmp")
decoded=$(awk '{print $2}' <<<"$info")
scale="$((${decoded%x*} * 8 / 6000))/8"
bmp_cpu='' jpeg_cpu='' djpeg_cpu='' bmp_rss=0 jpeg_rss=0 djpeg_rss=0
for ((r = 0; r < rounds; r++)); do
  read -r _ cpu rss <<<"$(once "$bench" render "$data/photo24.bmp" 1920 1080 "$out/ours.bmp")"
  bmp_cpu+=" $cpu" bmp_rss=$((rss > bmp_rss ? rss : bmp_rss))
  read -r _ cpu rss <<<"$(once djpeg -scale "$scale" -outfile /dev/null "$data/photo24.jpg")"
  djpeg_cpu+=" $cpu" djpeg_rss=$((rss > djpeg_rss ? rss : djpeg_rss))
  read -r _ cpu rss <<<"$(once "$bench" render "$data/photo24.jpg" 1920 1080 "$out/ours.bmp")"
  jpeg_cpu+=" $cpu" jpeg_rss=$((rss > jpeg_rss ? rss : jpeg_rss))
done
read -r bmp_min bmp_med <<<"$(stats <<<"$bmp_cpu")"
read -r jpeg_min jpeg_med <<<"$(stats <<<"$jpeg_cpu")"
read -r dj_min dj_med <<<"$(stats <<<"$djpeg_cpu")"
printf 'Rendering to 1920x1080 (JPEG decoded at %s, scale %s); CPU ms at min/median:\n' \
  "$decoded" "$scale"
printf '  ours, bitmap %s/%s; ours, JPEG %s/%s; djpeg decode-only %s/%s\n' \
  "$bmp_min" "$bmp_med" "$jpeg_min" "$jpeg_med" "$dj_min" "$dj_med"
row "24 MP 24-bit BMP render / djpeg decode-only" "$(ratio "$bmp_min" "$dj_min")" \
  "$(ratio "$bmp_med" "$dj_med")" "<= 0.5"
row "24 MP baseline JPEG render / djpeg decode-only" "$(ratio "$jpeg_min" "$dj_min")" \
  "$(ratio "$jpeg_med" "$dj_med")" "<= 1.35"
printf '  peak RSS (KB, whole process): bitmap %s, JPEG %s, djpeg %s\n\n' \
  "$bmp_rss" "$jpeg_rss" "$djpeg_rss"
fi

# --- The due check -------------------------------------------------------------------------------
if part due; then
  printf 'Due check, 10 000 reminders per table (processor time on its thread):\n'
  "$build/bench/due/bench_due" | sed 's/^/  /' || true
  printf '  goal: connection closed <= 8 ms\n\n'
fi

# --- Today's list --------------------------------------------------------------------------------
if part today; then
  printf "Today's list:\n"
  QT_QPA_PLATFORM=offscreen "$build/bench/today/bench_today" "$rounds" | sed 's/^/  /' || true
  printf '  goal: <= 300 ms, 1 commit\n\n'
fi

# --- Start-up and memory -------------------------------------------------------------------------
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
DISPLAY=$("$root/scripts/xvfb.sh" "$work/xvfb.pid")
export DISPLAY
pids+=("$(cat "$work/xvfb.pid")")
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' >"$work/asound.conf"
export ALSA_CONFIG_PATH="$work/asound.conf" PULSE_SERVER=unix:/nonexistent
trayer --edge top --align right --widthtype request --height 32 --SetDockType false >/dev/null 2>&1 &
pids+=($!)
sleep 2
# A registry made once, for the runs that find one in place.
mkdir -p "$work/registry"
XDG_CACHE_HOME="$work/registry" gst-inspect-1.0 >/dev/null 2>&1 || true

now_ms() { echo $(($(date +%s%N) / 1000000)); }
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM/ {print $2}' "/proc/$1/status"; }
# One start on a new HOME: "ms-to-icon cpu-ms-at-icon rss-kb-after peak-kb". registry: yes/no;
# picture: the one picture of the wallpaper folder, when given.
start_once() {
  local command=$1 registry=$2 picture=${3:-} home start p t cpu rss peak
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$home/run" "$home/config" "$home/cache"
  chmod 700 "$home/run"
  [ "$registry" = yes ] && cp -r "$work/registry/gstreamer-1.0" "$home/cache/" 2>/dev/null
  if [[ $command == */Tockel ]]; then
    rm -rf "$home/Tockel"
    cp -r "$appdir" "$home/Tockel"
    rm -f "$home/Tockel/cfg.ini" "$home/Tockel/tmp.bmp"
    if [ -n "$picture" ]; then
      rm -rf "$home/Tockel/WallPaper"
      mkdir "$home/Tockel/WallPaper"
      cp "$picture" "$home/Tockel/WallPaper/"
    fi
    command=$home/Tockel/Tockel
  fi
  start=$(now_ms)
  HOME=$home XDG_RUNTIME_DIR=$home/run XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache \
    "$command" >>"$work/programs.log" 2>&1 &
  p=$!
  # The processor time is read the moment the icon shows: a shell loop's poll comes tens of
  # milliseconds late, and counted the work the program does once its icon is up.
  t=- cpu=-
  if read -r _ cpu < <("$icon_shown" "$p" 30000) && [ "$cpu" != - ]; then
    t=$(($(now_ms) - start))
  fi
  # Past the start's wallpaper change: the program is idle.
  sleep 6
  rss=$(rss_kb "$p" 2>/dev/null || echo -)
  peak=$(hwm_kb "$p" 2>/dev/null || echo -)
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
  echo "$t $cpu $rss $peak"
}

if part start; then
declare -A to_icon cpu rss peak
for ((r = 0; r < rounds; r++)); do
  for c in anchor new registry large; do
    case $c in
      anchor) line=$(start_once "$anchor_tray" no) ;;
      new) line=$(start_once "$appdir/Tockel" no) ;;
      registry) line=$(start_once "$appdir/Tockel" yes) ;;
      large) line=$(start_once "$appdir/Tockel" yes "$data/photo24.jpg") ;;
    esac
    read -r a b d e <<<"$line"
    to_icon[$c]+=" $a" cpu[$c]+=" $b" rss[$c]+=" $d" peak[$c]+=" $e"
  done
done
read -r an_t_min an_t_med <<<"$(stats <<<"${to_icon[anchor]}")"
read -r new_t_min new_t_med <<<"$(stats <<<"${to_icon[new]}")"
read -r reg_t_min reg_t_med <<<"$(stats <<<"${to_icon[registry]}")"
read -r an_c_min an_c_med <<<"$(stats <<<"${cpu[anchor]}")"
read -r new_c_min new_c_med <<<"$(stats <<<"${cpu[new]}")"
read -r an_r_min an_r_med <<<"$(stats <<<"${rss[anchor]}")"
read -r new_r_min new_r_med <<<"$(stats <<<"${rss[new]}")"
read -r _ new_p_med <<<"$(stats <<<"${peak[new]}")"
read -r large_p_min large_p_med <<<"$(stats <<<"${peak[large]}")"
read -r large_r_min large_r_med <<<"$(stats <<<"${rss[large]}")"
printf 'Start-up until the icon shows (ms, min/median): minimal tray %s/%s; new HOME %s/%s;\n' \
  "$an_t_min" "$an_t_med" "$new_t_min" "$new_t_med"
printf '  with the GStreamer registry present %s/%s\n' "$reg_t_min" "$reg_t_med"
row "first start on a new HOME / with the registry present (wall)" \
  "$(ratio "$new_t_min" "$reg_t_min")" "$(ratio "$new_t_med" "$reg_t_med")" "<= 1.2"
row "start-up CPU until the icon / minimal Qt tray program" "$(ratio "$new_c_min" "$an_c_min")" \
  "$(ratio "$new_c_med" "$an_c_med")" "<= 2"
printf '  resident size 6 s after the icon (MB, min/median): Tockel %.1f/%.1f, minimal tray %.1f/%.1f\n' \
  "$(awk -v k="$new_r_min" 'BEGIN{print k/1024}')" "$(awk -v k="$new_r_med" 'BEGIN{print k/1024}')" \
  "$(awk -v k="$an_r_min" 'BEGIN{print k/1024}')" "$(awk -v k="$an_r_med" 'BEGIN{print k/1024}')"
printf '  peak resident size of the start (median, MB): %.1f\n' \
  "$(awk -v k="$new_p_med" 'BEGIN{print k/1024}')"
printf '  a start whose wallpaper change is the 24 MP JPEG (screen 1280x1024), MB at min/median:\n'
printf '    peak resident size %.1f/%.1f (goal <= 100), resident size after it %.1f/%.1f\n' \
  "$(awk -v k="$large_p_min" 'BEGIN{print k/1024}')" "$(awk -v k="$large_p_med" 'BEGIN{print k/1024}')" \
  "$(awk -v k="$large_r_min" 'BEGIN{print k/1024}')" "$(awk -v k="$large_r_med" 'BEGIN{print k/1024}')"
fi

# --- Memory after 100 wallpaper changes ----------------------------------------------------------
# The folder the changes go through: photographs of several sizes and kinds, and bitmaps.
steady_pictures=$data/steady
if [ ! -s "$steady_pictures/d.bmp" ]; then
  mkdir -p "$steady_pictures"
  cp "$data/photo24.jpg" "$steady_pictures/a.jpg"
  "$bench" gen-jpeg 4000 3000 90 0 "$steady_pictures/b.jpg"
  "$bench" gen-jpeg 2560 1600 85 1 "$steady_pictures/c.jpg"
  "$bench" gen-bmp 3000 2000 "$steady_pictures/d.bmp"
  "$bench" gen-jpeg 1920 1080 90 0 "$steady_pictures/e.jpg"
fi
changes=100
# One run: the program started on a new HOME with that folder; once its start's change is done,
# $changes more, each asked for by "Tockel --wallpaper" when the one before it was rendered.
# Prints "resident-kb changes-done"; the memory by mapping goes to $work/smaps.
steady_once() {
  local home p log done i n waited
  home=$(mktemp -d "$work/home.XXXXXX")
  mkdir -p "$home/run" "$home/config" "$home/cache"
  chmod 700 "$home/run"
  cp -r "$work/registry/gstreamer-1.0" "$home/cache/" 2>/dev/null
  cp -r "$appdir" "$home/Tockel"
  rm -f "$home/Tockel/cfg.ini" "$home/Tockel/tmp.bmp"
  rm -rf "$home/Tockel/WallPaper"
  cp -r "$steady_pictures" "$home/Tockel/WallPaper"
  log=$home/program.log
  # Each finished rendering writes a "rendered" line.
  local env=(HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
    XDG_CACHE_HOME="$home/cache" QT_LOGGING_RULES="tockel.picture.debug=true")
  env "${env[@]}" "$home/Tockel/Tockel" >"$log" 2>&1 &
  p=$!
  rendered() {
    local n
    n=$(grep -c ': rendered ' "$log" 2>/dev/null)
    echo "${n:-0}"
  }
  wait_for() { # count
    waited=0
    while [ "$(rendered)" -lt "$1" ] && kill -0 "$p" 2>/dev/null && [ $waited -lt 600 ]; do
      sleep 0.05
      waited=$((waited + 1))
    done
  }
  wait_for 1
  done=0
  for ((i = 1; i <= changes; i++)); do
    # Only to the copy started above: a start that found none would become the running copy.
    kill -0 "$p" 2>/dev/null || break
    timeout 30 env "${env[@]}" "$home/Tockel/Tockel" --wallpaper >>"$work/programs.log" 2>&1 || break
    wait_for $((i + 1))
    n=$(rendered)
    [ "$n" -ge $((i + 1)) ] || break
    done=$i
  done
  # The last change's recording and desktop update, then idle.
  sleep 3
  local rss
  rss=$(rss_kb "$p" 2>/dev/null || echo -)
  {
    cat "/proc/$p/smaps_rollup"
    echo
    # Resident KB by mapping, largest first.
    awk '/^[0-9a-f]+-[0-9a-f]+ / {name = ($6 == "" ? "[anon]" : $6)} /^Rss:/ {r[name] += $2}
      END {for (n in r) if (r[n] > 0) printf "%8d %s\n", r[n], n}' "/proc/$p/smaps" | sort -rn | head -40
  } >"$work/smaps" 2>/dev/null || true
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
  echo "$rss $done"
}

if part steady; then
  steady_rss='' steady_anchor=''
  for ((r = 0; r < ${STEADY_ROUNDS:-3}; r++)); do
    read -r _ _ a _ <<<"$(start_once "$anchor_tray" no)"
    steady_anchor+=" $a"
    read -r a n <<<"$(steady_once)"
    [ "$n" = "$changes" ] || echo "  round $r: only $n of $changes changes were done" >&2
    steady_rss+=" $a"
  done
  cp "$work/smaps" "$build/steady-smaps.txt" 2>/dev/null || true
  read -r st_min st_med <<<"$(stats <<<"$steady_rss")"
  read -r sa_min sa_med <<<"$(stats <<<"$steady_anchor")"
  mb() { awk -v k="$1" 'BEGIN{printf "%.1f", k/1024}'; }
  printf 'Resident size after %d wallpaper changes (MB, min/median): Tockel %s/%s, minimal tray %s/%s\n' \
    "$changes" "$(mb "$st_min")" "$(mb "$st_med")" "$(mb "$sa_min")" "$(mb "$sa_med")"
  row "steady RSS after $changes changes / minimal Qt tray program" "$(ratio "$st_min" "$sa_min")" \
    "$(ratio "$st_med" "$sa_med")" "<= 48 MB, 1.97 at 24.4 MB"
fi
