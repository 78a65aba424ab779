#!/usr/bin/env bash
# Two monitors side by side of different sizes, 1280 x 1024 on the left (the primary) and
# 1920 x 1080 on the right, their tops aligned: the game goes where the player put the launcher.
#
#   play      The launcher dragged onto the right-hand monitor, Space: the game fills exactly that
#             monitor (the picture 2.25 times the frame between black borders) and the left one
#             keeps the desktop; the pointer and the menu's hot spot map at that scale; Alt+Enter
#             gives a window of twice the frame centred on that monitor, and Alt+Enter again the
#             full screen there. The window dragged onto the left-hand monitor goes full screen
#             there, and its next window is the frame's own size, centred there; dragged back, it
#             goes full screen on the right again, where the hot spot relaunches, and the next
#             launcher opens centred on the right-hand monitor.
#   straddle  At 192 dpi (Qt's pixels are two of the screen's): the launcher across the boundary
#             and off the bottom of the shorter monitor, its middle on the left but more of it on
#             the right; the game opens on the right-hand monitor; it ends in FAIL with the
#             pointer on the left-hand one, and the next launcher still opens on the right, where
#             the game was.
#
#   monitors.sh PELK_BINARY CASE PELK_GEOMETRY
set -uo pipefail
GEOMETRY=$3
. "$(dirname "$0")/lib.sh" "$1" "monitors-$2"

# The game window is mapped at W x H + X + Y; GX GY GW GH from then on (and where it was last
# seen mapped, for a failure after the game has gone).
game_at() {
  GID=$(game_window)
  SEEN="no game window mapped${GW:+ (last seen mapped at ${GW}x$GH+$GX+$GY)}"
  [ -n "$GID" ] && xwininfo -id "$GID" 2>/dev/null | grep -q 'Map State: IsViewable' || return 1
  eval "$(xdotool getwindowgeometry --shell "$GID")"
  GX=$X GY=$Y GW=$WIDTH GH=$HEIGHT
  SEEN="game window ${GW}x$GH+$GX+$GY"
  ((GW == $1 && GH == $2 && GX == $3 && GY == $4))
}
# frame_px FX FY: where the game window shows frame pixel (FX, FY) on the screen, by the game's
# own arithmetic: FIRST_X FIRST_Y (the first screen pixel showing it), MID_X MID_Y (the middle).
frame_px() {
  local fx fy mx my
  read -r fx fy mx my <<<"$("$GEOMETRY" "$GW" "$GH" "$1" "$2")" || return 1
  FIRST_X=$((GX + fx)) FIRST_Y=$((GY + fy)) MID_X=$((GX + mx)) MID_Y=$((GY + my))
}

# "FX FY R G B TOLERANCE WHAT" of a game's frame: the COUNT gauge's outline and bar, and the TIME
# bar while it is full.
FRAME="512 200 0 0 0 6 COUNT-gauge-outline
537 200 0 255 189 8 COUNT-bar"
# The last screenshot shows the frame in the game window's letterbox, black beside it.
frame_in_window() {
  local fx fy r g b tol what bx
  while read -r fx fy r g b tol what; do
    frame_px "$fx" "$fy" && pixel_is "$MID_X" "$MID_Y" "$r" "$g" "$b" "$tol" "$what" || return 1
  done <<<"$FRAME"
  read -r bx _ <<<"$("$GEOMETRY" "$GW" "$GH")"
  ((bx == 0)) || { pixel_is $((GX + bx / 2)) $((GY + GH / 2)) 0 0 0 2 "left border" &&
    pixel_is $((GX + GW - 1 - bx / 2)) $((GY + GH / 2)) 0 0 0 2 "right border"; }
}
# bare "W H X Y": the last screenshot shows that monitor as the desktop and nothing else: every
# pixel of it the desktop's colour.
bare() {
  local w h x y n
  read -r w h x y <<<"$1"
  n=$("$CONVERT" "$WORK/shot.png" -crop "${w}x$h+$x+$y" +repage -format '%k' info:)
  SEEN="$n colours on the monitor at $x,$y"
  ((n == 1)) && pixel_is "$x" "$y" 51 102 170 0 "the desktop at $x,$y"
}
# game_shown W H X Y WHAT [MONITOR]: the game window takes that place and shows the frame, and
# MONITOR ("W H X Y") keeps the desktop.
game_shown() {
  wait_for "$WAIT" "the game window at $1x$2+$3+$4 ($5)" game_at "$1" "$2" "$3" "$4"
  wait_for "$WAIT" "the frame in the game window ($5)" shows frame_in_window
  [ $# -lt 6 ] || wait_for "$WAIT" "the other monitor bare ($5)" shows bare "$6"
}

# With the pointer on the first screen pixel of frame pixel (FX, FY), the game's cursor square
# has its corner exactly there: its filling from FX + 1 and FY + 1 on, its outline on column FX
# and row FY.
corner_at() {
  local dx dy status
  shot
  for status in "1 1 0" "8 8 0" "0 1 1" "1 0 1"; do  # dx dy, and whether cursor_at fails there
    read -r dx dy status <<<"$status"
    frame_px $(($1 + dx)) $(($2 + dy)) || return 1
    cursor_at "$MID_X" "$MID_Y"
    (($? == status)) || { SEEN="frame pixel ($(($1 + dx)),$(($2 + dy))): $SEEN" && return 1; }
  done
}
point_at() {
  frame_px "$1" "$2"
  xdotool mousemove "$FIRST_X" "$FIRST_Y"
  wait_for "$WAIT" "the cursor square's corner at frame pixel ($1,$2)" corner_at "$1" "$2"
}

# launcher_centred "W H X Y": the launcher just opened is centred on that monitor (the window
# manager reserves none of it).
launcher_centred() {
  local w h x y
  read -r w h x y <<<"$1"
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  local cx=$((x + (w - WIDTH) / 2)) cy=$((y + (h - HEIGHT) / 2))
  ((X >= cx - 2 && X <= cx + 2 && Y >= cy - 2 && Y <= cy + 2)) ||
    fail "the launcher ${WIDTH}x$HEIGHT is at $X,$Y, not centred at $cx,$cy"
}
# The player drags the launcher to X, Y.
drag_launcher() {
  xdotool windowmove "$WID" "$1" "$2"
  wait_for "$WAIT" "the launcher at $1,$2" launcher_moved "$1" "$2"
}
launcher_moved() {
  launcher_ready "$LPID" && SEEN="the launcher at $LX,$LY" && ((LX == $1 && LY == $2))
}

two_monitors 1280x1024 1920x1080
start_x
xsetroot -solid '#3366aa'  # the desktop, which a monitor without the game keeps showing
[ "$2" = straddle ] && echo 'Xft.dpi: 192' | xrdb -merge
start_pelk
launcher_centred "$MONITOR1"

case $2 in
  play)
    FRAME+=$'\n597 200 198 24 82 8 TIME-bar'
    set_text 140 20 "0"  # TIME SPEED 0: the game lasts until the hot spot ends it
    drag_launcher 2000 400
    wait_for "$WAIT" "the left-hand monitor bare" shows bare "$MONITOR1"
    xdotool key shift+Tab shift+Tab shift+Tab space  # back from TIME SPEED to 게 임 실 행
    game_shown 1920 1080 1280 0 "full screen on the right" "$MONITOR1"
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    point_at 300 400
    frame_px 537 437
    xdotool mousemove $((FIRST_X - 1)) "$FIRST_Y" click 1  # one pixel left of the hot spot
    point_at 101 77
    alive "$FIRST" || fail "a click one pixel left of the hot spot ended the game"

    # Alt+Enter and back stay on the right-hand monitor.
    xdotool key alt+Return
    game_shown 1280 960 1600 60 "the window, centred on the right" "$MONITOR1"
    wait_for "$WAIT" "the window to keep the keyboard" game_focused
    point_at 203 141
    xdotool key alt+Return
    game_shown 1920 1080 1280 0 "full screen on the right again" "$MONITOR1"
    wait_for "$WAIT" "the full screen to keep the keyboard" game_focused

    # The window dragged onto the left-hand monitor: the full screen comes back there, and the
    # next window is sized from that monitor (not even twice the frame fits in 90 % of it).
    xdotool key alt+Return
    game_shown 1280 960 1600 60 "the window on the right"
    xdotool windowmove "$GID" 0 40
    game_shown 1280 960 0 40 "the window dragged to the left"
    point_at 320 240
    wait_for "$WAIT" "the dragged window to hold the keyboard" game_focused
    xdotool key alt+Return
    game_shown 1280 1024 0 0 "full screen on the left"
    wait_for "$WAIT" "the full screen on the left to hold the keyboard" game_focused
    xdotool key alt+Return
    game_shown 640 480 320 272 "the window, centred on the left"
    xdotool windowmove "$GID" 2000 300
    game_shown 640 480 2000 300 "the window dragged back to the right"
    point_at 320 240
    wait_for "$WAIT" "the window dragged back to hold the keyboard" game_focused
    xdotool key alt+Return
    game_shown 1920 1080 1280 0 "full screen on the right, the last time" "$MONITOR1"
    wait_for "$WAIT" "the full screen to hold the keyboard again" game_focused
    point_at 300 400
    frame_px 537 426
    xdotool mousemove "$FIRST_X" "$FIRST_Y" click 1  # the hot spot's first pixel
    ;;
  straddle)
    set_text 280 40 "0.5"  # TIME SPEED: FAIL after 600 passes
    # Its middle on the left-hand monitor, but more of it on the right: 340 x 169 pixels on the
    # left, 312 x 225 on the right (the left-hand monitor ends at row 1024, the other at 1080).
    drag_launcher 940 855
    click_at 464 48         # 게 임 시 작: the game opens two seconds later
    xdotool mousemove 300 300
    game_shown 1920 1080 1280 0 "full screen on the right"  # beside the launcher's left part
    ;;
  *) fail "no case $2" ;;
esac

expect_relaunched
launcher_centred "$MONITOR2"
wait_for "$WAIT" "the left-hand monitor bare after the relaunch" shows bare "$MONITOR1"
log passed
