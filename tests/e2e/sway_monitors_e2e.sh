#!/usr/bin/env bash
# End to end on Wayland: headless sway with two outputs of different sizes, the second at scale 2.
# A framed picture must show whole on each, fitted to that output, 1:1 on its pixels and centred;
# an output added while the program runs gets its own fitting picture, and so does the second
# output when its scale becomes 1.5. grim takes the screenshots.
# sway does not run as root: as root, the whole test runs as the unprivileged user "nobody".
# Needs sway, swaybg, grim, qt6-wayland, dbus-daemon and ImageMagick. Exit code 77: sway missing.
set -u
appdir="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
command -v sway >/dev/null || { echo "sway is not installed"; exit 77; }

# shellcheck source=lib.sh
source "$here/lib.sh"
e2e_as_nobody "$here/sway_monitors_e2e.sh" "$appdir"
e2e_begin
command -v grim >/dev/null || { echo "FAIL: grim is not installed"; echo "0 passed, 1 failed"; exit 1; }

e2e_app_folder "$appdir"
rm -f "$work/Tockel/WallPaper/"*
# A blue picture in a red frame, 1624x1024: any cut edge loses a side of the frame.
convert -size 1600x1000 xc:'#0000ff' -bordercolor '#ff0000' -border 12 -type TrueColor \
  "BMP3:$work/Tockel/WallPaper/framed.bmp"
e2e_private_home
export XDG_SESSION_TYPE=wayland WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
export WLR_HEADLESS_OUTPUTS=2
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM SESSION_MANAGER SWAYSOCK
e2e_session_bus

cat >"$work/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x800 position 0,0
output HEADLESS-2 resolution 800x600 position 1280,0 scale 2
xwayland disable
CONF
e2e_start_sway "$work/sway.conf"

# The size the 1624x1024 picture takes on a WxH output: shrunk into it keeping its proportions,
# at its own size when it fits.
fitted() { # width height
  awk -v w=1624 -v h=1024 -v sw="$1" -v sh="$2" 'BEGIN {
    if (w <= sw && h <= sh) { print w, h; exit }
    s = sw / w; if (sh / h < s) s = sh / h
    printf "%d %d\n", int(w * s + 0.5), int(h * s + 0.5) }'
}

# Empty when the output shows the framed picture whole, fitted and centred on its own pixels;
# else what is wrong.
frame_problem() { # output width height
  local shot="$work/$1.png" mask="$work/$1-mask.png" box bw bh bx by want ww wh side
  grim -o "$1" "$shot" 2>/dev/null || { echo "no screenshot"; return; }
  [ "$(identify -format '%wx%h' "$shot")" = "$2x$3" ] || { echo "screenshot $(identify -format '%wx%h' "$shot")"; return; }
  # Without its alpha: grim's first row is not quite opaque.
  convert "$shot" -alpha off -fuzz 30% -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' "$mask"
  box=$(convert "$mask" -format '%@' info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "no frame"; return; }
  bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
  read -r ww wh < <(fitted "$2" "$3")
  if [ $((bw - ww)) -lt -2 ] || [ $((bw - ww)) -gt 2 ] || [ $((bh - wh)) -lt -2 ] || [ $((bh - wh)) -gt 2 ]; then
    echo "frame ${bw}x${bh}, not ${ww}x${wh}"; return
  fi
  if [ $((2 * bx + bw - $2)) -lt -2 ] || [ $((2 * bx + bw - $2)) -gt 2 ] \
    || [ $((2 * by + bh - $3)) -lt -2 ] || [ $((2 * by + bh - $3)) -gt 2 ]; then
    echo "frame at $bx,$by: not centred"; return
  fi
  # Each side of the frame is there along its whole length (one pixel in from the edge).
  for side in "1x$((bh - 4))+$((bx + 1))+$((by + 2))" "1x$((bh - 4))+$((bx + bw - 2))+$((by + 2))" \
    "$((bw - 4))x1+$((bx + 2))+$((by + 1))" "$((bw - 4))x1+$((bx + 2))+$((by + bh - 2))"; do
    awk -v m="$(convert "$mask" -crop "$side" +repage -format '%[fx:mean]' info:)" 'BEGIN { exit !(m > 0.98) }' \
      || { echo "the side $side of the frame is not whole"; return; }
  done
}

# A check whose name carries the problem found, if any.
check_frame() { # name problem
  if [ -z "$2" ]; then ok "$1"; else bad "$1: $2"; fi
}

wait_frame() { # output width height seconds: prints the last problem when it never shows
  local end=$((SECONDS + $4)) problem
  while :; do
    problem=$(frame_problem "$1" "$2" "$3")
    [ -z "$problem" ] && return 0
    [ $SECONDS -ge $end ] && { echo "$problem"; return 1; }
    sleep 0.3
  done
}

# The Wayland platform plugin leaves a small block behind in a library unloaded at exit, which the
# leak check can neither name nor suppress; the other tests check the program's own leaks.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
  "$work/Tockel/Tockel" >"$work/tockel.log" 2>&1 &
tockel=$!
pids+=($tockel)

problem=$(wait_frame HEADLESS-1 1280 800 60)
check_frame "the larger output shows the whole picture fitted to it" "$problem"
problem=$(wait_frame HEADLESS-2 800 600 10)
check_frame "the smaller output, at scale 2, shows the whole picture fitted to its pixels" "$problem"
check "the larger output has a bitmap of its own; the smaller shows the common one" \
  '[ -f "$work/Tockel/tmp-1280x800.bmp" ] && [ ! -f "$work/Tockel/tmp-800x600.bmp" ]'

start=$(date +%s.%N)
swaymsg create_output >/dev/null
added=""
for i in $(seq 1 20); do
  added=$(swaymsg -t get_outputs | grep -o '"name": "HEADLESS-3"')
  [ -n "$added" ] && break
  sleep 0.2
done
size=$(swaymsg -t get_outputs -r | awk '/"name": "HEADLESS-3"/ { f = 1 } f && /"current_mode"/ { m = 1 }
  m && /"width"/ { gsub(/[^0-9]/, ""); w = $0 } m && /"height"/ { gsub(/[^0-9]/, ""); print w, $0; exit }')
read -r aw ah <<<"$size"
problem=$(wait_frame HEADLESS-3 "${aw:-0}" "${ah:-0}" 20)
took=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "the added output showed its picture after ${took} s"
check_frame "an output added while running (${aw}x${ah}) gets the whole picture fitted to it" "$problem"
problem=$(frame_problem HEADLESS-1 1280 800)
check_frame "the first output still shows its own" "$problem"

# A fractional scale: sway 1.7 gives the background program the next whole scale and shrinks its
# drawing to the output, so the picture cannot land 1:1; it must still show whole, fitted and
# centred (its edges resampled).
swaymsg output HEADLESS-2 scale 1.5 >/dev/null
problem=$(wait_frame HEADLESS-2 800 600 10)
check_frame "the smaller output at scale 1.5 shows the whole picture fitted to it" "$problem"

kill "$tockel"
wait_end "$tockel" 20
[ "$failed" -gt 0 ] && tail -n 30 "$work/sway.log" >"$work/sway-tail.log"
e2e_end "$work/tockel.log" "$work/sway-tail.log"
