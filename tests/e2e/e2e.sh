#!/usr/bin/env bash
# End-to-end cases of playing: the launcher, a game from start to its end, and the ways out.
#
#   e2e.sh PELK_BINARY CASE PELK_XCHECK
set -uo pipefail
. "$(dirname "$0")/lib.sh"
XCHECK=$3

start_x
start_pelk

case "$CASE" in
  launcher-opens)
    name=$(xdotool getwindowname "$WID")
    [ "$name" = "아싸 Zentu의 팔굽혀 펴기 게임 Luncher" ] || fail "title: $name"
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    ((WIDTH == 326 && HEIGHT == 160)) || fail "client size ${WIDTH}x$HEIGHT"
    ((X >= 155 && X <= 159 && Y >= 158 && Y <= 162)) || fail "not centred: at $X,$Y"
    expect_text 140 20 "0.1"
    expect_text 152 44 "1"
    ;;
  preset)
    set_text 140 20 "7"
    click_at 144 92  # 중
    expect_text 140 20 "0.2"
    expect_text 152 44 "1.3"
    ;;
  game-opens)
    click_at 232 24
    expect_pixel $((LX + 100)) $((LY + 60)) 255 255 255 6 "loading panel"
    xdotool mousemove 325 245
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    # The cursor square follows the pointer (moved to 325, 245).
    wait_for "$WAIT" "the cursor square at the pointer" shows cursor_at 330 250
    # (50, 50) is on the picture's white window frame: the floor is never white or black.
    bg=$(pixel 100 400)
    [ "$bg" != "255 255 255" ] && [ "$bg" != "0 0 0" ] || fail "no background picture: $bg"
    ;;
  pushups)
    set_text 140 20 "0"
    set_text 152 44 "10"
    start_game
    prepare_pushups
    for n in 1 2 3 4 5; do
      # Each push-up of 10 moves the bar's top edge 10 rows down: its white border at row
      # 66 + 10 n, the bar from the row below.
      pushup pixel_is 537 $((66 + 10 * n)) 255 255 255 6 "the bar's white border"
    done
    shot
    pixel_is 537 115 255 255 255 6 "gauge inside above the bar" || fail "$SEEN"
    pixel_is 537 117 0 255 189 8 "the bar" || fail "$SEEN"
    alive "$FIRST" || fail "the program ended"
    ;;
  clear)
    set_text 152 44 "300"
    start_game
    prepare_pushups
    pushup_until_seen clear.bmp 101 140
    expect_relaunched
    ;;
  fail)
    set_text 140 20 "300"
    picture_load fail.bmp
    click_at 232 24
    xdotool mousemove 20 440
    # The time runs out in the first pass: the fail picture from the second frame on, for
    # two and a half seconds.
    wait_for "$WAIT_START" "the fail picture" picture_seen fail.bmp 101 140 "$WAIT_START"
    expect_relaunched
    ;;
  hotspot)
    start_game
    xdotool mousemove 536 437 click 1
    move_and_sync 300 400  # the click one pixel left of the hot spot has been handled by now
    alive "$FIRST" || fail "a click one pixel left of the button ended the game"
    xdotool mousemove 560 437 click 1
    expect_relaunched
    ;;
  menu-first-click)
    # A click on MENU as soon as the first frame shows, before the game window may have been
    # given the focus: the one click starts a new copy. Five copies in turn, as the click and
    # the focus need not come in the same order every time.
    for ((i = 1; i <= 5; i++)); do
      xdotool key space
      wait_for "$WAIT_START" "the first frame of copy $i" frame_shown
      xdotool mousemove 560 437 click 1
      expect_relaunched
      FIRST=$NEW
    done
    ;;
  escape)
    start_game
    hold Escape "the program to end" gone "$FIRST"
    expect_ended_alone
    ;;
  escape-tap)
    # A tap shorter than a pass (xdotool presses and releases about 12 ms apart) is seen.
    start_game
    xdotool key Escape
    expect_ended_alone
    ;;
  bad-setting)
    set_text 140 20 "abc"
    click_at 232 24
    # The error panel (white, with its dark message text inside) takes the game's place.
    expect_pixel $((LX + 40)) $((LY + 20)) 255 255 255 6 "error panel"
    game_visible && fail "the game view opened"
    alive "$FIRST" || fail "the launcher ended"
    ;;
  space-starts)
    # Focus starts on the unseen 게 임 실 행 button: Space opens the game at once, without the
    # loading panel.
    xdotool key space
    no_panel_until_game() {
      game_visible && return 0
      shot
      pixel_is $((LX + 100)) $((LY + 60)) 255 255 255 6 "loading panel" &&
        fail "Space showed the loading panel instead of opening the game"
      return 1
    }
    wait_for "$WAIT_START" "the game view" no_panel_until_game
    ;;
  sigterm)
    start_game
    kill -TERM "$FIRST"
    expect_ended_alone
    ;;
  exit)
    click_at 240 72  # E X I T
    expect_ended_alone
    ;;
  *)
    fail "unknown case"
    ;;
esac
log passed
