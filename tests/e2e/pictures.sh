#!/usr/bin/env bash
# The game given one unusual background picture, end to end: it either plays or shows the
# picture box (game window gone, pointer shown), and the program's peak memory stays bounded.
#
#   pictures.sh PELK_BINARY CASE PELK_XCHECK
set -uo pipefail
XCHECK=$3
. "$(dirname "$0")/lib.sh" "$1" "$2"
PEAK_MB=${E2E_PEAK_MB:-1024}  # a picture that got past the checks would take gigabytes

# CASE -> what the game must do with it.
declare -A WANT=(
  [core-ffff]=box [info-huge]=box [fifo]=box [truncated]=box [empty]=box [directory]=box
  [unreadable]=box
  [bits1]=plays [bits4]=plays [bits8]=plays [bits24]=plays [bits32]=plays [rle8]=plays
  [top-down]=plays
)
[ -n "${WANT[$CASE]:-}" ] || fail "unknown case"

# A copy of the program with its pictures, the background replaced by this case's file.
mkdir -p "$WORK/copy"
cp "$PELK" "$WORK/copy/pelk"
cp -r "$(dirname "$PELK")/gamedata" "$WORK/copy/"
SHIPPED=$(dirname "$PELK")/gamedata/images/background.bmp
BG=$WORK/copy/gamedata/images/background.bmp
rm -f "$BG"
# Little-endian packing and the two crafted headers come from Python's struct module.
header() { python3 -c "import struct,sys; sys.stdout.buffer.write($1)"; }
case "$CASE" in
  core-ffff)  # a core header whose 16-bit sides were once read as -1
    header "b'BM'+struct.pack('<IHHI',29,0,0,26)+struct.pack('<IHHHH',12,0xffff,0xffff,1,24)+b'\0'*3" >"$BG" ;;
  info-huge)  # 8192 x 8192 x 32 bits claimed by a 100-byte file
    header "b'BM'+struct.pack('<IHHI',100,0,0,54)+struct.pack('<IiiHH',40,8192,8192,1,32)+b'\0'*70" >"$BG" ;;
  fifo) mkfifo "$BG" ;;
  truncated) head -c 300000 "$SHIPPED" >"$BG" ;;
  empty) : >"$BG" ;;
  directory) mkdir "$BG" ;;
  unreadable) cp "$SHIPPED" "$BG" && chmod 000 "$BG" ;;
  bits1) "$CONVERT" "$SHIPPED" -type bilevel BMP3:"$BG" ;;
  bits4) "$CONVERT" "$SHIPPED" -type palette -colors 16 BMP3:"$BG" ;;
  bits8) "$CONVERT" "$SHIPPED" -type palette -colors 200 BMP3:"$BG" ;;
  bits24) cp "$SHIPPED" "$BG" ;;
  bits32) "$CONVERT" "$SHIPPED" -alpha set -define bmp:format=bmp4 BMP:"$BG" ;;
  rle8) "$CONVERT" "$SHIPPED" -type palette -colors 200 -compress RLE BMP3:"$BG" ;;
  top-down)  # the same rows, stored top first, with a negative height
    python3 - "$SHIPPED" "$BG" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
off, = struct.unpack_from('<I', data, 10)
w, h = struct.unpack_from('<ii', data, 18)
row = (w * 3 + 3) // 4 * 4
rows = [data[off + i * row: off + (i + 1) * row] for i in range(h)]
head = bytearray(data[:off])
struct.pack_into('<i', head, 22, -h)
open(sys.argv[2], 'wb').write(bytes(head) + b''.join(reversed(rows)))
PY
    ;;
esac
PELK=$WORK/copy/pelk
if [ "$CASE" = unreadable ] && [ "$(id -u)" -eq 0 ]; then
  # Root reads every file: the program runs without the capabilities that allow it.
  printf '#!/bin/sh\nexec setpriv --bounding-set -dac_override,-dac_read_search "%s"\n' "$PELK" \
    >"$WORK/copy/pelk-unprivileged"
  chmod +x "$WORK/copy/pelk-unprivileged"
  PELK=$WORK/copy/pelk-unprivileged
fi

peak_mb() { awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$FIRST/status" 2>/dev/null; }

start_x
start_pelk
# No time passes in the game: it stays on the screen however long a busy machine takes to see it.
set_text 140 20 "0"
click_at 232 24
clicked=$(now_ms)
if [ "${WANT[$CASE]}" = box ]; then
  wait_for "$WAIT_START" "the picture box" box_shown
  log "the box showed $(($(now_ms) - clicked)) ms after the click (the loading panel: 2000 ms)"
  game_visible && fail "the game window is still on the screen behind the box"
  wait_for "$WAIT" "the pointer shown with the box" pointer_is visible
  grep -q "gamedata/images/background.bmp" "$WORK/pelk.log" || fail "the box does not name the picture"
else
  xdotool mousemove 20 440
  wait_for "$WAIT_START" "the first frame of the game" frame_shown
  box_shown && fail "the picture box showed"
fi
peak=$(peak_mb)
[ -n "$peak" ] || fail "cannot read the program's peak memory: $(alive "$FIRST" && echo "no VmHWM" || echo "the program ended")"
((peak <= PEAK_MB)) || fail "peak memory $peak MB, more than $PEAK_MB MB"
log "peak memory $peak MB"
log passed
