#!/usr/bin/env bash
# Bursts of Alt+Enter, end to end: 50 as fast as xdotool sends them, then 51. However many come
# at once, the game ends in the mode asked for last, goes on playing (its TIME gauge goes on
# falling), and the cursor square follows a move of the pointer made just after the burst; one
# more Alt+Enter with the pointer left alone puts the square on the frame pixel then under it. The
# longest time the screen stood still during each burst is printed (a figure, not a check).
#
#   toggles.sh PELK_BINARY CASE PELK_XCHECK PELK_GEOMETRY
#
# CASE: cpu, gpu (the presenter) on a 1440 x 1200 screen, where the window is 1280 x 960;
# small: a 640 x 480 screen, where the window is as large as the screen, so that the window
# manager has nothing to resize and SDL waits its longest for each change.
set -uo pipefail
XCHECK=$3
GEOMETRY=$4
case "$2" in
  small) E2E_SIZE=640x480 WINDOWED="640 480 0 0" ;;
  *) E2E_SIZE=1440x1200 WINDOWED="1280 960 80 120" PELK_PRESENTER=$2 && export PELK_PRESENTER ;;
esac
. "$(dirname "$0")/lib.sh" "$1" "toggles-$2"
FULL="${SIZE%x*} ${SIZE#*x} 0 0"

# The TIME bar's top edge: TIME_LEVEL frame rows below the gauge's top (its white border on row
# 66 + level, the bar from the row below), read down the middle of the bar.
time_level() {
  local x top bottom row
  shot
  x=$(mid_x 597)
  top=$(mid_y 67)
  bottom=$(mid_y 364)
  # The first screen row, from the top of the gauge's inside, that shows the bar's colour.
  row=$("$CONVERT" "$WORK/shot.png" -crop "1x$((bottom - top + 1))+$x+$top" +repage -depth 8 txt:- |
    awk -F'[(,:)]' 'NR > 1 && $4 >= 190 && $4 <= 206 && $5 <= 32 && $6 >= 74 && $6 <= 90 {print $2; exit}')
  SEEN="no TIME bar in column $x"
  [ -n "$row" ] || return 1
  local f
  for ((f = 67; f <= 364; f++)); do
    (($(mid_y "$f") >= top + row)) && break
  done
  TIME_LEVEL=$((f - 67))
}
# The TIME gauge has fallen below LEVEL.
time_below() {
  time_level || return 1
  SEEN="TIME level $TIME_LEVEL, not beyond $1"
  ((TIME_LEVEL > $1))
}

# The game window is in full screen (full) or a window (window), as the window manager has it.
mode_is() {
  local state
  state=$(xprop -id "$GID" _NET_WM_STATE 2>/dev/null)
  SEEN="game window: $state"
  case "$1" in
    full) grep -q _NET_WM_STATE_FULLSCREEN <<<"$state" ;;
    window) ! grep -q _NET_WM_STATE_FULLSCREEN <<<"$state" ;;
  esac
}

# burst N MODE FX FY: N Alt+Enter as fast as they go, then the pointer put on frame pixel (FX, FY)
# of the mode the burst ends in (full or window); that mode shows, the cursor square follows the
# pointer there, the game plays on.
burst() {
  local n=$1 keys=() i frames longest place
  [ "$2" = full ] && place=$FULL || place=$WINDOWED
  time_level || fail "before the burst: $SEEN"
  local before=$TIME_LEVEL
  for ((i = 0; i < n; i++)); do keys+=(alt+Return); done
  "$XCHECK" frames 100000 "$(scaled "$WAIT_START")" - >"$WORK/frames.log" 2>&1 &
  frames=$!
  PIDS+=("$frames")
  xdotool key "${keys[@]}"
  # Where the pointer goes is computed for the mode to come, before that mode is there.
  read -r GW GH GX GY <<<"$place"
  xdotool mousemove "$(first_x "$3")" "$(first_y "$4")"
  wait_for "$WAIT" "the game window in $2 mode after $n Alt+Enter" mode_is "$2"
  shows_mode $place "$2 after $n Alt+Enter"
  wait_for "$WAIT" "the TIME gauge to fall on after $n Alt+Enter (from level $before)" time_below $((before + 2))
  kill "$frames" 2>/dev/null
  wait "$frames" 2>/dev/null
  longest=$(awk 'NR > 1 && $2 - last > most {most = $2 - last} {last = $2} END {print most + 0}' "$WORK/frames.log")
  log "$n Alt+Enter: the screen stood still at most $longest ms ($(wc -l <"$WORK/frames.log") screens)"
  wait_for "$WAIT" "the cursor square's corner at frame pixel ($3,$4) after $n Alt+Enter" square_at "$3" "$4"
  alive "$FIRST" || fail "the game ended during $n Alt+Enter"
}

# still_toggle MODE: one Alt+Enter with the pointer left where it is: the game window takes MODE
# (full or window), and the cursor square's corner goes to the frame pixel now under the pointer.
still_toggle() {
  local px py place fx fy
  px=$(first_x "$SQUARE_X")
  py=$(first_y "$SQUARE_Y")
  [ "$1" = full ] && place=$FULL || place=$WINDOWED
  alive "$FIRST" || fail "the game ended"
  xdotool key alt+Return
  wait_for "$WAIT" "the game window in $1 mode" mode_is "$1"
  shows_mode $place "$1 after one Alt+Enter"
  read -r fx fy <<<"$(frame_pixel_at "$px" "$py")"
  wait_for "$WAIT" "the cursor square's corner at frame pixel ($fx,$fy), under the pointer left at ($px,$py)" square_at "$fx" "$fy"
}
# The frame pixel under screen pixel (X, Y) in the game window as it is now: "FX FY".
frame_pixel_at() {
  local bw bh
  read -r _ _ bw bh _ <<<"$("$GEOMETRY" "$GW" "$GH")"
  awk -v x=$(($1 - GX - BX)) -v y=$(($2 - GY - BY)) -v w="$bw" -v h="$bh" \
    'BEGIN {print int((x + 0.5) * 640 / w), int((y + 0.5) * 480 / h)}'
}

start_x
start_pelk
# TIME SPEED 0.01: the gauge falls a row every 100 passes and the time runs out only after
# 30000 passes, beyond CTest's limit for this case however slowly the machine plays it; the
# letterbox checks read the bars on a row they cover for the whole game (BAR_ROW).
set_text 140 20 "0.01"
click_at 232 24  # 게 임 시 작
shows_mode $FULL "full screen"
wait_for "$WAIT" "the keyboard focus on the game" game_focused
point_at_frame 100 300
burst 50 full 400 350  # an even number: full screen as before
wait_for "$WAIT" "the game window to keep the keyboard" game_focused
burst 51 window 200 100  # an odd one: the window
wait_for "$WAIT" "the game window to keep the keyboard" game_focused
SQUARE_X=200 SQUARE_Y=100
still_toggle full
log passed
