#!/usr/bin/env bash
# Windowed play, end to end, on a 1440 x 1200 screen: Alt+Enter takes the game out of full
# screen into a 1280 x 960 window (twice the frame: the largest multiple within 90 % of the
# screen), a resize keeps the picture at its aspect with black borders, Alt+Enter again gives
# the full screen back; the pointer maps exactly onto the frame and the menu's hot spot in each,
# and the system pointer shows only over the borders.
#
#   windowed.sh PELK_BINARY CASE PELK_XCHECK PELK_GEOMETRY    CASE: cpu | gpu (the presenter)
set -uo pipefail
XCHECK=$3
GEOMETRY=$4
E2E_SIZE=1440x1200
. "$(dirname "$0")/lib.sh" "$1" "windowed-$2"
export PELK_PRESENTER=$2

# The window's borders beside (or above and below) the picture are black.
borders_black() {
  shot
  if ((BX > 0)); then
    pixel_is $((GX + BX / 2)) $((GY + GH / 2)) 0 0 0 2 "left border" &&
      pixel_is $((GX + GW - 1 - BX / 2)) $((GY + GH / 2)) 0 0 0 2 "right border"
  else
    pixel_is $((GX + GW / 2)) $((GY + BY / 2)) 0 0 0 2 "top border" &&
      pixel_is $((GX + GW / 2)) $((GY + GH - 1 - BY / 2)) 0 0 0 2 "bottom border"
  fi
}
# A left click on the screen pixel just outside the hot spot does nothing: after it the game
# still runs and follows the pointer.
click_outside() {
  xdotool mousemove "$1" "$2" click 1
  point_at_frame 300 400
  alive "$FIRST" || fail "a click at ($1,$2), $3, ended the game"
}

# The sprite where this screen shows it (frame pixels 200, 130 once in place; the pointer must
# be elsewhere), for lib.sh's sprite_is, sprite_not and sprite_rests; and the COUNT bar's top
# edge: its white border at frame row 66 + 10 n after n push-ups of 10.
sprite() { region "$(first_x 200)" "$(first_y 130)" $(($(first_x 340) - $(first_x 200))) $(($(first_y 373) - $(first_y 130))); }
pushups_shown() {
  local row=$((66 + 10 * $1))
  pixel_is "$(mid_x 537)" "$(mid_y $row)" 255 255 255 6 "the bar's white border (row $row)" &&
    pixel_is "$(mid_x 537)" "$(mid_y $((row + 1)))" 0 255 189 8 "the bar (row $((row + 1)))"
}

start_x
start_pelk
set_text 140 20 "0"
set_text 152 44 "10"
click_at 232 24  # 게 임 시 작

# Full screen: 1440 x 1080 at rows 60..1139, 2.25 screen pixels a frame pixel.
shows_mode 1440 1200 0 0 "full screen"
wait_for "$WAIT" "the keyboard focus on the game" game_focused
((BY == 60)) || fail "full-screen letterbox at row $BY"
wait_for "$WAIT" "the pointer hidden in full screen" pointer_is hidden

# Alt+Enter: a window of twice the frame, centred on the screen, the frame unscaled inside.
xdotool key alt+Return
shows_mode 1280 960 80 120 "the first window"
wait_for "$WAIT" "the game window to keep the keyboard" game_focused
point_at_frame 101 77
click_outside $(($(first_x 537) - 1)) "$(first_y 437)" "one pixel left of the hot spot"
wait_for "$WAIT" "the pointer hidden over the picture" pointer_is hidden

# The key scan still sees Alt and Enter: Alt+Enter between Right and Left spoils the push-up
# (and gives the full screen back); Right and Left after it make one.
point_at_frame 20 440  # off the sprite
wait_for "$WAIT" "the sprite to stand still" sprite_rests
before=$SPRITE
hold Left "the sprite's other pose" sprite_not "$before"
hold Right "the sprite's first pose" sprite_is "$before"
xdotool key alt+Return
shows_mode 1440 1200 0 0 "full screen from the window"
wait_for "$WAIT" "the game window to keep the keyboard" game_focused
point_at_frame 20 440
wait_for "$WAIT" "the sprite to stand still" sprite_rests
pose1=$SPRITE
hold Left "the sprite's second pose" sprite_not "$pose1"
wait_for "$WAIT" "no push-up counted" shows pushups_shown 0
hold Right "the sprite's first pose" sprite_is "$pose1"
hold Left "one push-up" shows pushups_shown 1
xdotool key alt+Return
shows_mode 1280 960 80 120 "the window again"
wait_for "$WAIT" "the game window to keep the keyboard" game_focused

# Resized by the window manager to 1000 x 600: the picture 800 x 600 at x 100 of the window,
# black borders beside it, the pointer mapped at 1.25 screen pixels a frame pixel.
xdotool windowsize "$GID" 1000 600
shows_mode 1000 600 80 120 "the window resized"
((BX == 100 && BY == 0)) || fail "letterbox of the resized window at $BX,$BY"
wait_for "$WAIT" "black borders beside the picture" borders_black
point_at_frame 203 141
click_outside "$(first_x 560)" $(($(first_y 426) - 1)) "one pixel above the hot spot"
wait_for "$WAIT" "the pointer hidden over the picture" pointer_is hidden
xdotool mousemove $((GX + 50)) $((GY + 300))
wait_for "$WAIT" "the pointer shown over the left border" pointer_is visible
xdotool mousemove $((GX + 950)) $((GY + 300))
wait_for "$WAIT" "the pointer shown over the right border" pointer_is visible
point_at_frame 320 240
wait_for "$WAIT" "the pointer hidden again over the picture" pointer_is hidden

# Alt+Enter again: full screen as before, mapped as before; the hot spot's first pixel relaunches.
xdotool key alt+Return
shows_mode 1440 1200 0 0 "full screen again"
wait_for "$WAIT" "the pointer hidden in full screen again" pointer_is hidden
point_at_frame 203 141
click_outside $(($(first_x 537) - 1)) "$(first_y 426)" "one pixel left of the hot spot"
xdotool mousemove "$(first_x 537)" "$(first_y 426)" click 1
expect_relaunched
log passed
