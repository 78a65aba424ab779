#!/usr/bin/env bash
# The real program as a native Wayland client: weston's headless backend with the pixman
# renderer. The weston module built from weston_driver.c gives the test a keyboard and a pointer,
# reads the screen and tells which surfaces the game window is made of.
#
#   wayland.sh PELK_BINARY DRIVER_MODULE CASE PELK_GEOMETRY
#
#   no-x       no X server at all: the launcher opens and takes the keyboard, Space opens the
#              game, its first frame fills the 640 x 480 output from the shared-memory
#              presenter's buffers, with the pointer hidden, and SIGTERM ends the program as it
#              does everywhere
#   beside-x   the same with an X server beside weston (DISPLAY set too): both windows still
#              choose Wayland
#   sdl-x11    as beside-x, with SDL_VIDEODRIVER=x11: the game window goes to the X server
#   scaled     a 1280 x 1024 output: the picture at twice the frame's size between black bars,
#              each frame pixel exactly a 2 x 2 block; the pointer mapped onto the frame at the
#              letterbox; a push-up; Alt+Enter to a window, a resize of it, and full screen
#              again; a click on MENU: the display given back, the next copy's launcher
#   hidpi      an output of scale 2 (1280 x 960 pixels): the presenter's buffers have the
#              output's pixels, the picture in 2 x 2 blocks, the pointer (in points) mapped onto it
#   titlebar   the launcher's own title bar: the icon, the whole title and a close box alone on
#              it; a drag of the bar moves the window; a click on the close box ends the program
#              as the window manager's close does
#   box-titlebar a message box (the home page with no browser) has the same bar: the icon, its
#              title and a close box alone on it across the box's width; a drag of the bar moves
#              the box; its close box closes it and gives the keyboard back to the launcher
#   lost-compositor  --record, and weston killed during the game: status 1, one line saying the
#              display was lost, and a recording ended by the lost display that pelk-replay
#              --verify agrees with
#
#   wayland.sh PELK_BINARY DRIVER_MODULE CASE PELK_GEOMETRY PELK_REPLAY
set -uo pipefail
DRIVER=$2
GEOMETRY=${4:-}
REPLAY=${5:-}
. "$(dirname "$0")/lib.sh" "$1" "wayland-$3"

# evdev key codes
KEY_1=2
KEY_0=11
KEY_TAB=15
KEY_ENTER=28
KEY_SPACE=57
KEY_LEFTALT=56
declare -A KEY_CODES=([Left]=105 [Right]=106)

# start_weston W H [SCALE]: weston with an output of W x H points at SCALE pixels a point.
start_weston() {
  unset SDL_VIDEODRIVER QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=$WORK/xdg
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export WAYLAND_DISPLAY=pelk-e2e-wayland
  mkfifo "$WORK/driver"
  exec 7<>"$WORK/driver"  # held open for reading and writing: a write never waits
  SCALE=${3:-1}
  PELK_DRIVER_FIFO=$WORK/driver weston --backend=headless-backend.so --use-pixman \
    --width="$1" --height="$2" --scale="$SCALE" --socket="$WAYLAND_DISPLAY" --no-config \
    --idle-time=0 --modules="$DRIVER" --log="$WORK/weston.log" >"$WORK/weston.out" 2>&1 &
  WESTON=$!
  PIDS+=("$WESTON")
  wait_for "$WAIT_START" "weston and its driver" ask state state
}

# ask COMMAND REPLY: has the driver write REPLY (a file in $WORK) and waits until it is there.
ask() {
  alive "$WESTON" || fail "weston ended: $(cat "$WORK/weston.log" "$WORK/weston.out")"
  rm -f "$WORK/$2"
  echo "$1 $WORK/$2" >&7
  poll "$WAIT" test -e "$WORK/$2"
}
send() { echo "$*" >&7; }

# The surface holding the keyboard focus: FOCUS is "W H X Y", or "none".
focus_is() {
  ask state state || return 1
  FOCUS=$(sed -n 's/^focus //p' "$WORK/state")
  SEEN="keyboard focus on: $FOCUS; $(grep -v '^focus' "$WORK/state" | tr '\n' ';')"
  [[ "$FOCUS" =~ $1 ]]
}
cursor_hidden() { focus_is . && grep -qx 'cursor hidden' "$WORK/state"; }

# A screenshot of the output into $WORK/shot.png, for lib.sh's pixel checks; lib.sh's own shot,
# of the X screen, where the game window goes to the X server.
wshot() {
  ask shot shot.ppm && "$CONVERT" "$WORK/shot.ppm" "$WORK/shot.png" ||
    fail "no screenshot: $(tail -n 5 "$WORK/weston.log")"
}
[ "$CASE" = wayland-sdl-x11 ] || shot() { wshot; }

# The game's first frame fills the output: its keyboard focus is a 640 x 480 surface at the
# origin, showing the COUNT gauge's outline, both full bars and, in the top-left corner where
# weston's panel would be, the background picture.
BACKGROUND_20_10=$(pixel_of "$(dirname "$PELK")/gamedata/images/background.bmp" 20 10)
game_frame_shown() {
  focus_is '^640 480 0 0$' || return 1
  shot
  gauges_shown &&
    pixel_is 20 10 $BACKGROUND_20_10 9 "background picture in the top-left corner"
}

# presented W H BW BH S: the game window (the surface holding the keyboard focus) is W x H points
# and one subsurface, the presenter's, covers it at its origin with a buffer of BW x BH pixels at
# scale S and no input region (the pointer reaches SDL's surface); SDL's surface holds a buffer of
# the same size. (In a window, the decorations are subsurfaces too, outside it.) Sets GW GH GX
# GY, the window's size and place in points.
presented() {
  focus_is "^$1 $2 -?[0-9]+ -?[0-9]+$" || return 1
  read -r GW GH GX GY <<<"$FOCUS"
  SEEN="$SEEN want a buffer of $3 x $4 at scale $5 on the window and on one subsurface at 0 0"
  grep -qx "buffer $3 $4 $5" "$WORK/state" &&
    [ "$(grep -c '^sub 0 0 ' "$WORK/state")" -eq 1 ] &&
    grep -qx "sub 0 0 $1 $2 buffer $3 $4 $5 input none" "$WORK/state"
}

# frame_pixel FX FY: PX PY, the screen pixel in the middle of those that show frame pixel
# (FX, FY), and TX TY, the first screen point that does (where the pointer goes to be on it);
# by the game's own arithmetic (pelk-geometry) on the window last seen by presented.
frame_pixel() {
  local first_x first_y mid_x mid_y
  read -r _ _ mid_x mid_y <<<"$("$GEOMETRY" $((GW * SCALE)) $((GH * SCALE)) "$1" "$2")"
  read -r first_x first_y _ _ <<<"$("$GEOMETRY" "$GW" "$GH" "$1" "$2")"
  [ -n "$mid_y" ] && [ -n "$first_y" ] || return 1
  PX=$((GX * SCALE + mid_x))
  PY=$((GY * SCALE + mid_y))
  TX=$((GX + first_x))
  TY=$((GY + first_y))
}
# frame_pixel_is FX FY R G B [TOLERANCE] [WHAT]: lib.sh's pixel_is at a frame pixel.
frame_pixel_is() { frame_pixel "$1" "$2" && pixel_is "$PX" "$PY" "${@:3}"; }
# The window's place may follow its size a moment later (weston places a window it takes out of
# full screen): it is read again with each look at the screen.
frame_in_box() {
  focus_is . || return 1
  read -r GW GH GX GY <<<"$FOCUS"
  shot
  frame_pixel_is 512 200 0 0 0 6 "COUNT gauge outline" &&
    frame_pixel_is 537 $BAR_ROW 0 255 189 8 "COUNT bar" &&
    frame_pixel_is 597 $BAR_ROW 198 24 82 8 "TIME bar" &&
    frame_pixel_is 20 10 $BACKGROUND_20_10 9 "background picture"
}
# The letterbox (X Y W H in screen pixels, by pelk-geometry) shows the frame at twice its size:
# every 2 x 2 block of pixels from its corner on is one colour, as nearest scaling draws it.
LETTERBOX=()
COMPARE=$(dirname "$CONVERT")/compare  # ImageMagick's, beside its convert
twice_the_frame() {
  read -r -a LETTERBOX <<<"$("$GEOMETRY" $((GW * SCALE)) $((GH * SCALE)))"
  local x=$((GX * SCALE + LETTERBOX[0])) y=$((GY * SCALE + LETTERBOX[1])) crop
  crop="${LETTERBOX[2]}x${LETTERBOX[3]}+$x+$y"
  "$CONVERT" "$WORK/shot.png" -crop "$crop" +repage "$WORK/box.png" &&
    "$CONVERT" "$WORK/box.png" -sample 50% -sample 200% "$WORK/blocks.png" || return 1
  SEEN="the letterbox $crop differs from its 2 x 2 blocks in $("$COMPARE" -metric AE \
    "$WORK/box.png" "$WORK/blocks.png" null: 2>&1) pixels"
  "$COMPARE" -metric AE "$WORK/box.png" "$WORK/blocks.png" null: >/dev/null 2>&1
}
# Black above and below the letterbox, or beside it: at the middle of each border.
borders_black() {
  local x0=$((GX * SCALE)) y0=$((GY * SCALE)) w=$((GW * SCALE)) h=$((GH * SCALE))
  local bx=${LETTERBOX[0]} by=${LETTERBOX[1]}
  if ((by > 0)); then
    pixel_is $((x0 + w / 2)) $((y0 + by / 2)) 0 0 0 2 "the bar above" &&
      pixel_is $((x0 + w / 2)) $((y0 + h - 1 - by / 2)) 0 0 0 2 "the bar below"
  else
    pixel_is $((x0 + bx / 2)) $((y0 + h / 2)) 0 0 0 2 "the bar left" &&
      pixel_is $((x0 + w - 1 - bx / 2)) $((y0 + h / 2)) 0 0 0 2 "the bar right"
  fi
}

# The pointer put on the first screen point of frame pixel (FX, FY) brings the cursor square's
# top-left corner exactly there: its filling from (FX + 1, FY + 1) to (FX + 8, FY + 8), its
# outline on column FX and row FY.
square_at() {
  local fx fy want
  shot
  for want in "1 1 yes" "8 8 yes" "0 1 no" "1 0 no"; do
    read -r fx fy want <<<"$want"
    frame_pixel $(($1 + fx)) $(($2 + fy)) || return 1
    if cursor_at "$PX" "$PY"; then
      [ "$want" = yes ] || { SEEN="the square's filling on frame pixel ($(($1 + fx)),$(($2 + fy)))" && return 1; }
    else
      [ "$want" = no ] || return 1
    fi
  done
}
point_at_frame() {
  frame_pixel "$1" "$2" || fail "no screen point shows frame pixel ($1,$2)"
  send move "$TX" "$TY"
  wait_for "$WAIT" "the cursor square's corner at frame pixel ($1,$2)" square_at "$1" "$2"
}

# lib.sh's push-up steps, on this screen: the sprite where it shows it, the pointer moved and the
# keys held through the driver.
sprite() {
  frame_pixel 200 130 && local x=$PX y=$PY && frame_pixel 340 373 &&
    region "$x" "$y" $((PX - x)) $((PY - y))
}
move_and_sync() { point_at_frame "$1" "$2"; }
hold() {
  local key=${KEY_CODES[$1]} what=$2
  shift 2
  send keydown "$key"
  SEEN=""
  if ! poll "$WAIT" "$@"; then
    send keyup "$key"
    fail "held key $key for $POLLED waiting for $what; last seen: ${SEEN:-nothing}"
  fi
  send keyup "$key"
}
# After N push-ups of 10 the COUNT bar's white border is at frame row 66 + 10 N.
pushups_shown() {
  local row=$((66 + 10 * $1))
  frame_pixel_is 537 "$row" 255 255 255 6 "the bar's white border (row $row)" &&
    frame_pixel_is 537 $((row + 1)) 0 255 189 8 "the bar (row $((row + 1)))"
}

# pelk processes on this weston (the one the script started, and those it started in turn).
wayland_pids() {
  local pid env
  for pid in $(pgrep -x pelk); do
    env=$(tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null)
    grep -qx "WAYLAND_DISPLAY=$WAYLAND_DISPLAY" <<<"$env" &&
      grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" <<<"$env" && echo "$pid"
  done
}

# A title bar of our own at (LX, LY) on a window W pixels wide whose title ends before column
# TITLE_END: across the whole width, the bar's colour with the icon at its left end, the title in
# white and one close box of grey at its right end; between the title and the close box, where
# other buttons would be, bar alone.
BAR="0 0 128"
FACE="192 192 192"
# row_colours X Y W: "r g b" of each pixel of that row of the last screenshot, one a line.
row_colours() {
  "$CONVERT" "$WORK/shot.png" -crop "$3x1+$1+$2" +repage -depth 8 txt:- |
    sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)[,)].*/\1 \2 \3/p'
}
# runs COLOUR: how many runs of that colour the lines read on stdin hold.
runs() { awk -v want="$1" '{ on = ($0 == want) } on && !was { n++ } { was = on } END { print n + 0 }'; }
# title_bar_shown W TITLE_END
title_bar_shown() {
  local w=$1 end=$2 row white y
  # One close box: one run of its face colour along a row above its cross, and that in the
  # bar's last 18 pixels.
  row=$(row_colours "$LX" $((LY + 4)) "$w")
  SEEN="the bar's row 4: $(uniq -c <<<"$row" | tr -s ' \n' ' ')"
  [ "$(runs "$FACE" <<<"$row")" -eq 1 ] && [ "$(head -n $((w - 18)) <<<"$row" | runs "$FACE")" -eq 0 ] ||
    return 1
  # The title: white letters (smoothed into the bar at their edges) right of the icon.
  white=0
  for ((y = LY + 7; y < LY + 14; y++)); do
    white=$((white + $(sed -n "21,${end}p" <<<"$(row_colours "$LX" "$y" "$w")" |
      awk '$1 >= 200 && $2 >= 200 && $3 >= 200' | wc -l)))
  done
  ((white > 20)) || { SEEN="$white white pixels of title in the bar's middle rows" && return 1; }
  # Bar colour alone from the title's end to the close box, in every row of the bar but its
  # first and last: no other button, and no letter cut off at its edge.
  for ((y = LY + 1; y < LY + 19; y++)); do
    row=$(row_colours $((LX + end)) "$y" $((w - 20 - end)))
    [ "$(sort -u <<<"$row")" = "$BAR" ] ||
      { SEEN="row $y right of the title: $(sort -u <<<"$row" | tr '\n' ';')" && return 1; }
  done
  # The close box's cross: black in its middle.
  pixel_is $((LX + w - 10)) $((LY + 10)) 0 0 0 0 "the close box's cross"
}

# drag_bar DX DY W H: a drag of the bar at (LX, LY) of the W x H window holding the keyboard
# focus: the window manager moves the window as far as the pointer goes.
drag_bar() {
  send move $((LX + 100)) $((LY + 10))
  send press
  wait_for "$WAIT" "the window manager to take the pointer" eval \
    'ask state state && grep -qx "grab taken" "$WORK/state"'
  send move $((LX + 100 + $1)) $((LY + 10 + $2))
  send release
  LX=$((LX + $1)) LY=$((LY + $2))
  wait_for "$WAIT" "the window moved by the drag" focus_is "^$3 $4 $LX $LY$"
}

alt_enter() {
  send keydown $KEY_LEFTALT
  send key $KEY_ENTER
  send keyup $KEY_LEFTALT
}

case "$CASE" in
  wayland-no-x | wayland-scaled | wayland-hidpi | wayland-titlebar | wayland-box-titlebar | \
    wayland-lost-compositor)
    unset DISPLAY
    ;;
  wayland-beside-x | wayland-sdl-x11) start_x ;;
  *) fail "unknown case" ;;
esac
case "$CASE" in
  wayland-scaled) start_weston 1280 1024 ;;
  wayland-hidpi) start_weston 640 480 2 ;;
  *) start_weston 640 480 ;;
esac
[ "$CASE" = wayland-sdl-x11 ] && export SDL_VIDEODRIVER=x11
if [ "$CASE" = wayland-box-titlebar ]; then
  # An xdg-open that finds no browser: the launcher's home page gives a message box.
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nexit 3\n' >"$WORK/bin/xdg-open"
  chmod +x "$WORK/bin/xdg-open"
  export PATH="$WORK/bin:$PATH"
fi
ARGS=()
REC=$WORK/recordings/game.rec
if [ "$CASE" = wayland-lost-compositor ]; then
  mkdir -p "$WORK/recordings"
  ARGS=(--record "$REC")
fi
"$PELK" "${ARGS[@]}" >"$WORK/pelk.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")

# The launcher, with its own title bar on Wayland: its 326 x 160 client area and the bar's 20
# rows above it, no frame of Qt's around them.
LAUNCHER='^326 180 [0-9]+ [0-9]+$'
wait_for "$WAIT_START" "the launcher to take the keyboard" \
  focus_is "$LAUNCHER"
log "launcher: $FOCUS"

case "$CASE" in
  wayland-titlebar)
    # At a place where the window stays on the output through the drag below (weston places a
    # window at random).
    send place 50 50
    LX=50 LY=50
    wait_for "$WAIT" "the launcher at ($LX,$LY)" focus_is "^326 180 $LX $LY$"
    wait_for "$WAIT" "the launcher's title bar" eval 'shot && title_bar_shown 326 262'
    drag_bar 40 30 326 180
    # The close box: a close, as the window manager's, ends the program with status 0 and
    # starts nothing.
    send move $((LX + 316)) $((LY + 10))
    send click
    wait_for "$WAIT" "the program to end on the close box" gone "$FIRST"
    wait "$FIRST"
    status=$?
    ((status == 0)) || fail "ended with status $status, want 0"
    [ -z "$(wayland_pids)" ] || fail "a pelk is left after the close: $(wayland_pids)"
    grep -q 'pelk: ending on' "$WORK/pelk.log" && fail "ended on a signal: $(cat "$WORK/pelk.log")"
    log passed
    exit 0
    ;;
  wayland-box-titlebar)
    send place 0 0
    wait_for "$WAIT" "the launcher at (0,0)" focus_is "^326 180 0 0$"
    send move 250 72  # 홈 페 이 지, below the launcher's bar
    ask state state
    send click
    wait_for "$WAIT_START" "the message box to take the keyboard" \
      eval 'focus_is "^[0-9]+ [0-9]+ " && ! [[ "$FOCUS" =~ $LAUNCHER ]]'
    read -r BW BH _ <<<"$FOCUS"
    log "message box: $FOCUS"
    ((BW <= 560 && BH <= 400)) || fail "a message box of $BW x $BH does not fit the drag below"
    send place 20 50  # below the panel
    LX=20 LY=50
    wait_for "$WAIT" "the box at ($LX,$LY)" focus_is "^$BW $BH $LX $LY$"
    wait_for "$WAIT" "the box's title bar" eval 'shot && title_bar_shown $BW 70'
    drag_bar 40 30 "$BW" "$BH"
    # Its close box closes it as the window manager's close would: the launcher has the keyboard
    # again and the program goes on.
    send move $((LX + BW - 10)) $((LY + 10))
    send click
    wait_for "$WAIT" "the launcher to take the keyboard back" focus_is "$LAUNCHER"
    alive "$FIRST" || fail "the program ended with the box"
    ;;
  wayland-lost-compositor)
    send key $KEY_SPACE
    wait_for "$WAIT_START" "the game's first frame over the whole output" game_frame_shown
    wait_for "$WAIT" "the shared-memory presenter's surface" presented 640 480 640 480 1
    # Keys pressed and the pointer moved: a game with something in it to record.
    prepare_pushups
    kill -KILL "$WESTON"
    wait_for "$WAIT" "the program to end with the compositor" gone "$FIRST"
    wait "$FIRST"
    status=$?
    [ -s "$REC" ] || fail "no recording: $(ls -A "$WORK/recordings"); $(cat "$WORK/pelk.log")"
    ((status == 1)) || fail "ended with status $status, want 1: $(cat "$WORK/pelk.log")"
    grep -qx "pelk: lost the connection to the display" "$WORK/pelk.log" ||
      fail "no line saying the display was lost: $(cat "$WORK/pelk.log")"
    [ "$(ls -A "$WORK/recordings" | wc -l)" -eq 1 ] ||
      fail "beside the recording: $(ls -A "$WORK/recordings")"
    out=$("$REPLAY" --verify "$REC" 2>&1) || fail "pelk-replay --verify: $out"
    [[ "$out" == "$REC: the replay agrees: "*" passes, lost-display, "* ]] ||
      fail "verified as: $out"
    log "$out"
    log passed
    exit 0
    ;;
  wayland-sdl-x11)
    send key $KEY_SPACE
    wait_for "$WAIT_START" "the game's first frame on the X server" frame_shown
    focus_is '^640 480 ' && fail "the game window opened on weston: $FOCUS"
    ;;
  wayland-no-x | wayland-beside-x)
    send key $KEY_SPACE
    wait_for "$WAIT_START" "the game's first frame over the whole output" game_frame_shown
    wait_for "$WAIT" "the shared-memory presenter's surface" presented 640 480 640 480 1
    # The pointer over the game: the system pointer is hidden, the game's cursor square follows.
    send move 320 240
    wait_for "$WAIT" "the system pointer to be hidden" cursor_hidden
    wait_for "$WAIT" "the cursor square at the pointer" eval 'shot && cursor_at 325 245'
    if [ -n "${DISPLAY:-}" ]; then
      xwininfo -root -tree | grep -q '"Form1"' && fail "a game window opened on the X server"
    fi
    ;;
  wayland-scaled)
    # TIME SPEED 0 and COUNT SPEED 10, typed into the launcher's boxes (Tab from 게 임 실 행 to
    # Text1 and on; each box's text is selected as Tab reaches it), and back to 게 임 실 행.
    for key in $KEY_TAB $KEY_TAB $KEY_TAB $KEY_0 $KEY_TAB $KEY_1 $KEY_0 \
      $KEY_TAB $KEY_TAB $KEY_TAB $KEY_TAB $KEY_SPACE; do
      send key "$key"
    done
    wait_for "$WAIT_START" "the game in full screen" presented 1280 1024 1280 1024 1
    wait_for "$WAIT" "the frame in the letterbox" frame_in_box
    twice_the_frame || fail "$SEEN"
    borders_black || fail "$SEEN"
    point_at_frame 101 77
    point_at_frame 0 240  # the letterbox's first column
    prepare_pushups
    pushup pushups_shown 1
    alt_enter
    wait_for "$WAIT" "a window of the frame's size" presented 640 480 640 480 1
    wait_for "$WAIT" "the frame in the window" frame_in_box
    point_at_frame 101 77
    # Resized by the window manager to 1000 x 600, at a place where all of it is on the output
    # (weston places a window at random): the picture 800 x 600 at x 100 of the window, black
    # borders beside it, the pointer mapped at 1.25 screen pixels a frame pixel.
    send place 100 100
    send resize 1000 624  # the window's geometry, its 24 rows of title bar included
    wait_for "$WAIT" "the window resized" presented 1000 600 1000 600 1
    wait_for "$WAIT" "the frame in the resized window's letterbox" frame_in_box
    read -r -a LETTERBOX <<<"$("$GEOMETRY" "$GW" "$GH")"
    ((LETTERBOX[0] == 100 && LETTERBOX[1] == 0)) || fail "letterbox at ${LETTERBOX[*]}"
    borders_black || fail "$SEEN"
    point_at_frame 203 141
    # A push-up at this size: the sprite rests in its second pose since the last one.
    point_at_frame 20 440
    wait_for "$WAIT" "the sprite to stand still" sprite_rests
    POSE2=$SPRITE
    hold Right "the sprite's first pose" sprite_not "$POSE2"
    hold Left "a second push-up" shows pushups_shown 2
    alt_enter
    wait_for "$WAIT" "full screen again" presented 1280 1024 1280 1024 1
    wait_for "$WAIT" "the frame in the letterbox again" frame_in_box
    twice_the_frame || fail "$SEEN"
    # MENU: the display is given back (the presenter goes before the window), the next copy
    # starts with its launcher and this one ends.
    point_at_frame 565 437
    send click
    wait_for "$WAIT_START" "the program to end after starting its next copy" gone "$FIRST"
    wait "$FIRST"
    status=$?
    ((status == 0)) || fail "the first copy ended with status $status, want 0"
    wait_for "$WAIT_START" "the next copy's launcher to take the keyboard" \
      focus_is "$LAUNCHER"
    FIRST=$(wayland_pids | head -n1)
    [ -n "$FIRST" ] || fail "no next copy of the program"
    PIDS+=("$FIRST")
    ;;
  wayland-hidpi)
    send key $KEY_SPACE
    wait_for "$WAIT_START" "the game in full screen at the output's pixels" \
      presented 640 480 1280 960 2
    wait_for "$WAIT" "the frame on the output" frame_in_box
    twice_the_frame || fail "$SEEN"
    point_at_frame 101 77
    ;;
esac

# It ends as every pelk ends on SIGTERM (see exits.sh): in order, saying so, with status 0.
kill -TERM "$FIRST"
wait_for "$WAIT" "the program to end on SIGTERM" gone "$FIRST"
if [ "$CASE" != wayland-scaled ]; then  # the next copy there is not this script's child
  wait "$FIRST"
  status=$?
  ((status == 0)) || fail "ended with status $status, want 0"
fi
grep -q 'pelk: ending on TERM' "$WORK/pelk.log" || fail "did not end in order on SIGTERM"
log passed
