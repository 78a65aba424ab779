#!/bin/bash
# Renders every shipped picture from the SVG sources in this folder:
#   gamedata/images/*.bmp           the game's five bitmaps (24-bit, black = transparent)
#   launcher/resources/*.jpg, .ico  the launcher's background, title picture and icon
#                                   (each picture also at twice the size, as NAME@2x.jpg)
#   assets/icons/hicolor/*/apps/pelk.png  the icon at the desktop's usual sizes
#   assets/icons/pelk.ico           the same sizes in one file: the Windows program's icon
#
# Needs rsvg-convert (librsvg2-bin), ImageMagick 6 at /usr/bin/convert, python3
# and the DejaVu fonts (fonts-dejavu). Running it again gives the same bytes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
magick=/usr/bin/convert  # /usr/local/bin/convert may be something else
images="$root/gamedata/images"
resources="$root/launcher/resources"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$images" "$resources"

# svg_png SOURCE WIDTH HEIGHT OUT: render at exactly that size.
svg_png() {
  rsvg-convert --width "$2" --height "$3" "$1" -o "$4"
  local size
  size="$(/usr/bin/identify -format '%wx%h' "$4")"
  if [[ "$size" != "$2x$3" ]]; then
    echo "render.sh: $1 rendered at $size, expected $2x$3" >&2
    exit 1
  fi
}

# bmp MODE NAME WIDTH HEIGHT: assets/NAME.svg -> gamedata/images/NAME.bmp
bmp() {
  local mode="$1" name="$2" w="$3" h="$4"
  svg_png "$here/$name.svg" "$w" "$h" "$tmp/$name.png"
  "$magick" "$tmp/$name.png" -depth 8 "RGBA:$tmp/$name.rgba"
  python3 "$here/bmp.py" "$mode" "$w" "$h" "$tmp/$name.rgba" "$images/$name.bmp"
}

bmp keyed pelk 299 243
bmp opaque background 540 480
bmp opaque menu 145 480
bmp keyed clear 292 117
bmp keyed fail 292 117

# jpeg NAME WIDTH HEIGHT: assets/launcher/NAME.svg -> launcher/resources/NAME.jpg, and at twice
# the size -> NAME@2x.jpg, which the launcher shows on high-DPI screens.
jpeg() {
  local name="$1" w="$2" h="$3"
  jpeg_at "$name" "$w" "$h" "$name"
  jpeg_at "$name" $((2 * w)) $((2 * h)) "$name@2x"
}
jpeg_at() {
  local name="$1" w="$2" h="$3" out="$4"
  svg_png "$here/launcher/$name.svg" "$w" "$h" "$tmp/$out.png"
  "$magick" "$tmp/$out.png" -background white -flatten -alpha off -strip \
    -sampling-factor 1x1 -define jpeg:dct-method=islow -quality 92 "JPEG:$resources/$out.jpg"
}

jpeg background 472 339
jpeg title 297 123

# The window icon: 39 x 37 with a 256-colour palette, the square head centred.
# The icon's mask is all-or-nothing, so settle the edge first; quantising
# before that would lose the mask altogether.
svg_png "$here/icon.svg" 37 37 "$tmp/icon37.png"
"$magick" "$tmp/icon37.png" -background none -gravity center -extent 39x37 \
  -channel A -threshold 50% +channel -strip -colors 255 "ICO:$resources/icon.ico"

for size in 16 32 48 64 128 256; do
  dir="$here/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$dir"
  svg_png "$here/icon.svg" "$size" "$size" "$dir/pelk.png"
done
(
  cd "$here/icons/hicolor"
  "$magick" {16,32,48,64,128,256}x*/apps/pelk.png -define png:exclude-chunks=date,time \
    "ICO:$here/icons/pelk.ico"
)
