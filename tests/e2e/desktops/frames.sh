# The framed test pictures of the end-to-end runs: sourced by them.
#
#   framed_picture FILE W H COLOUR   a picture of that colour inside a red frame 12 pixels wide,
#                                    (W + 24) x (H + 24) in all, as a 24-bit BMP
#   frame_on SHOT "X Y W H" COLOUR   checks the framed picture in that part of a screenshot

framed_picture() { # file width height colour
  convert -size "$2x$3" "xc:#$4" -bordercolor '#ff0000' -border 12 -type TrueColor "BMP3:$1"
}

# Empty when the monitor shows the framed picture whole with the given inner colour; else what
# is wrong. Prints the frame's box as "frame WxH+X+Y" on the first line when found.
frame_on() { # shot "x y w h" colour
  local x y w h mask="$work/mask.png" box bw bh bx by side inner
  read -r x y w h <<<"$2"
  convert "$1" -crop "${w}x${h}+${x}+${y}" +repage -fuzz 20% -fill white -opaque '#ff0000' \
    -fill black +opaque white "$mask"
  box=$(convert "$mask" -format '%@' info: 2>/dev/null)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "no frame"; return; }
  bw=${BASH_REMATCH[1]} bh=${BASH_REMATCH[2]} bx=${BASH_REMATCH[3]} by=${BASH_REMATCH[4]}
  echo "frame ${bw}x${bh}+${bx}+${by}"
  [ "$bw" -ge 40 ] && [ "$bh" -ge 40 ] || { echo "frame too small"; return; }
  # Each side of the frame is there along its whole length, and the inside has the colour.
  for side in "1x$((bh - 4))+$((bx + 1))+$((by + 2))" "1x$((bh - 4))+$((bx + bw - 2))+$((by + 2))" \
    "$((bw - 4))x1+$((bx + 2))+$((by + 1))" "$((bw - 4))x1+$((bx + 2))+$((by + bh - 2))"; do
    awk -v m="$(convert "$mask" -crop "$side" +repage -format '%[fx:mean]' info:)" \
      'BEGIN { exit !(m > 0.98) }' || { echo "the side $side is not whole"; return; }
  done
  inner=$(convert "$1" -crop "1x1+$((x + bx + bw / 2))+$((y + by + bh / 2))" -depth 8 txt:- \
    | grep -o '#[0-9A-F]\{6\}' | head -n 1)
  [ "$inner" = "#$3" ] || echo "inside $inner, not #$3"
}
