#!/usr/bin/env bash
# How a game comes onto a 1280 x 1024 screen (the frame at twice its size, 32 black rows above
# and below it), end to end:
#   first-frame-cpu, first-frame-gpu   from Space to the first frames, every screenshot is the
#                                      launcher as it was or a whole game frame, with each
#                                      presenter
#   relaunch-cursor                    in the game a relaunch opens, the cursor square is at
#                                      (320, 240) until the pointer moves
#
#   startup.sh PELK_BINARY CASE PELK_XCHECK PELK_GEOMETRY PELK_REPLAY
set -uo pipefail
XCHECK=$3
GEOMETRY=$4
REPLAY=$5
E2E_SIZE=1280x1024
. "$(dirname "$0")/lib.sh" "$1" "$2"

# A game's frame is on the screen, in full screen.
game_shown() {
  wait_for "$WAIT_START" "the game window in full screen" window_is 1280 1024 0 0
  wait_for "$WAIT" "the game's frame" frame_in_box
}

# The frames a game shows first when nothing is pressed and the pointer stays put, as the game
# composes them headless: $WORK/expected/N.bmp for passes 1 to $1.
expected_frames() {
  local n
  mkdir -p "$WORK/expected"
  for ((n = 1; n <= $1; n++)); do printf 'pass\ndump %s/expected/%d.bmp\n' "$WORK" "$n"; done \
    >"$WORK/expected.replay"
  "$REPLAY" "$WORK/expected.replay" >"$WORK/replay.log" 2>&1 ||
    fail "pelk-replay: $(tail -n 3 "$WORK/replay.log")"
}
# shows_frame SHOT N: the screenshot is frame N whole, scaled twice and between black rows (the
# colours as near as a conversion from RGB565 makes them).
shows_frame() {
  local want=$WORK/expected/$2.ppm
  [ -f "$want" ] || "$CONVERT" "$WORK/expected/$2.bmp" -sample 200% -background black \
    -gravity center -extent "$SIZE" "$want"
  local differ
  differ=$(/usr/bin/compare -metric AE -fuzz 3% "$1" "$want" null: 2>&1)
  [ "$differ" = 0 ]
}

# Everything the screen shows from Space to the game's first frames. The launcher's screen is
# taken first; then Space; each screenshot after it must be that screen unchanged or a whole game
# frame, and once a game frame has shown, only later game frames.
first_frames() {
  # 150 passes: two and a half seconds, more than the screenshots take on a busy machine.
  local dir=$WORK/frames frames=150 shots first=0 next=1 n f
  mkdir -p "$dir"
  expected_frames $frames
  xsetroot -solid '#3060c0'  # a desktop that no frame shows
  start_pelk
  xdotool mousemove 640 512  # on frame pixel (320, 240), where the cursor square starts
  wait_for "$WAIT" "the launcher's screen unchanged" launcher_settled
  "$XCHECK" frames 4 "$(scaled "$WAIT_START")" "$dir" >"$WORK/frames.log" 2>&1 &
  shots=$!
  PIDS+=("$shots")
  wait_for "$WAIT" "the first screenshot" test -f "$dir/0000.ppm"
  xdotool key space
  wait "$shots" || fail "pelk-xcheck frames: $(cat "$WORK/frames.log")"
  log "$(tail -n 1 "$WORK/frames.log")"
  for f in "$dir"/0*.ppm; do
    [ "$f" = "$dir/0000.ppm" ] && continue
    if cmp -s "$f" "$dir/0000.ppm"; then
      ((first == 0)) || bad_shot "$f" "the launcher's screen after game frame $next"
      continue
    fi
    for ((n = next; n <= frames; n++)); do shows_frame "$f" "$n" && break; done
    ((n <= frames)) || bad_shot "$f" "neither the launcher's screen nor a whole frame $next to $frames"
    ((first == 0)) && first=$n && log "the first screenshot of the game: frame $n ($(basename "$f"))"
    next=$n
  done
  ((first > 0)) || fail "no game frame in $(ls "$dir" | wc -l) screenshots"
}
# Nothing moves on the launcher's screen: two screenshots in a row are the same.
launcher_settled() {
  local a
  shot
  a=$(region 0 0 1280 1024)
  shot
  SEEN="the screen still changes"
  [ "$a" = "$(region 0 0 1280 1024)" ]
}
bad_shot() {
  "$CONVERT" "$1" "$WORK/shot.png"
  fail "screenshot $(basename "$1") is $2"
}

start_x
case "$CASE" in
  first-frame-cpu | first-frame-gpu)
    export PELK_PRESENTER=${CASE#first-frame-}
    first_frames
    ;;
  relaunch-cursor)
    start_pelk
    click_at 232 24  # 게 임 시 작
    game_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    # MENU: the pointer stays where it clicked, over the next game's window.
    xdotool mousemove "$(mid_x 560)" "$(mid_y 437)" click 1
    expect_relaunched
    FIRST=$NEW
    xdotool key space  # the launcher's focused 게 임 실 행
    game_shown
    wait_for "$WAIT" "the cursor square at (320, 240) before the pointer moves" square_at 320 240
    # It follows the pointer once that moves.
    point_at_frame 100 300
    ;;
  *)
    fail "unknown case"
    ;;
esac
log passed
