#!/usr/bin/env bash
# The launcher on a plain screen and on a high-DPI one (Xft.dpi 192) under Xvfb. At the
# default DPI it is 326 x 160 and shows the plain pictures pixel for pixel; at 192 DPI it is
# twice the size, shows the pictures rendered at twice the size pixel for pixel (not the plain
# ones magnified), and its text is drawn at the screen's resolution: it holds finer detail than
# the plain screen's text magnified.
#
#   hidpi.sh PELK_BINARY
set -uo pipefail
export E2E_SIZE=1280x1024
. "$(dirname "$0")/lib.sh" "$1" hidpi
RESOURCES=$(cd "$(dirname "$0")/../../launcher/resources" && pwd)

# crop X Y W H OUT: a rectangle of the last screenshot.
crop() { "$CONVERT" "$WORK/shot.png" -crop "$3x$4+$1+$2" +repage "$5"; }
# differing A B: how many pixels of A and B differ by more than 2 %.
differing() { compare -metric AE -fuzz 2% "$1" "$2" null: 2>&1; }
# detail IMAGE: the mean distance of its grey levels from their 2 x 2 blocks' means; 0 for a
# picture magnified by pixel doubling, small for one magnified smoothly.
detail() {
  "$CONVERT" "$1" -colorspace gray \( +clone -scale 50% -scale 200% \) -compose difference \
    -composite -format '%[fx:mean]' info:
}

# The strip along the bottom of the title picture that no control covers: from (0, 100) of the
# picture, 230 x 23 (in pixels of the plain screen), the picture itself at (16, 8) of the window.
title_strip_is() {  # SCALE PICTURE
  local s=$1 n
  shot
  crop $((LX + 16 * s)) $((LY + 108 * s)) $((230 * s)) $((23 * s)) "$WORK/strip.png"
  "$CONVERT" "$RESOURCES/$2" -crop "$((230 * s))x$((23 * s))+0+$((100 * s))" +repage "$WORK/want.png"
  n=$(differing "$WORK/strip.png" "$WORK/want.png")
  SEEN="$n pixels of the title strip differ from $2"
  ((n == 0))
}

# check_launcher SCALE TITLE BACKGROUND: size, position and pictures of the launcher just opened;
# keeps the text box TIME SPEED (its "0.1") as $WORK/text-SCALE.png.
check_launcher() {
  local s=$1
  xdotool mousemove 5 5  # off the launcher
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  ((WIDTH == 326 * s && HEIGHT == 160 * s)) || fail "client size ${WIDTH}x$HEIGHT at scale $s"
  local cx=$(((1280 - WIDTH) / 2)) cy=$(((1024 - HEIGHT) / 2))
  ((X >= cx - 2 && X <= cx + 2 && Y >= cy - 2 && Y <= cy + 2)) ||
    fail "not centred at scale $s: at $X,$Y"
  wait_for "$WAIT" "the title picture $2, pixel for pixel" title_strip_is "$s" "$2"
  # The background, right of the title picture, from the top-left corner of the same picture.
  crop $((LX + 314 * s)) $((LY + 10 * s)) $((12 * s)) $((120 * s)) "$WORK/edge.png"
  "$CONVERT" "$RESOURCES/$3" -crop "$((12 * s))x$((120 * s))+$((314 * s))+$((10 * s))" +repage \
    "$WORK/want.png"
  n=$(differing "$WORK/edge.png" "$WORK/want.png")
  ((n == 0)) || fail "$n pixels of the background right of the title differ from $3"
  crop $((LX + 129 * s)) $((LY + 17 * s)) $((23 * s)) $((16 * s)) "$WORK/text-$s.png"
}

start_x
start_pelk
check_launcher 1 title.jpg background.jpg
kill -TERM "$FIRST"
wait_for "$WAIT" "the first launcher to end" gone "$FIRST"

echo 'Xft.dpi: 192' | xrdb -merge
start_pelk
check_launcher 2 title@2x.jpg background@2x.jpg
# Not the plain picture magnified.
"$CONVERT" "$RESOURCES/title.jpg" -scale 200% -crop 460x46+0+200 +repage "$WORK/magnified.png"
n=$(differing "$WORK/strip.png" "$WORK/magnified.png")
((n > 460 * 46 / 5)) || fail "the title strip is close to the plain picture magnified: $n pixels differ"
# The text: finer detail than the plain screen's text magnified smoothly (pixel doubling has none).
"$CONVERT" "$WORK/text-1.png" -resize 200% "$WORK/text-magnified.png"
sharp=$(detail "$WORK/text-2.png")
soft=$(detail "$WORK/text-magnified.png")
log "detail of the text: $sharp at 192 dpi, $soft for the plain text magnified"
awk -v a="$sharp" -v b="$soft" 'BEGIN { exit !(a > b * 1.25 && a > 0.01) }' ||
  fail "the text at 192 dpi looks magnified: detail $sharp, magnified plain text $soft"
log passed
