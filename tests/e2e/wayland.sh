#!/usr/bin/env bash
# The real program as a native Wayland client: weston's headless backend with the pixman
# renderer. The weston module built from weston_driver.c gives the test a keyboard and a pointer
# and reads the screen.
#
#   wayland.sh PELK_BINARY DRIVER_MODULE CASE
#
#   no-x       no X server at all: the launcher opens and takes the keyboard, Space opens the
#              game, its first frame fills the 640 x 480 output with the pointer hidden, and
#              SIGTERM ends the program as it does everywhere
#   beside-x   the same with an X server beside weston (DISPLAY set too): both windows still
#              choose Wayland
#   sdl-x11    as beside-x, with SDL_VIDEODRIVER=x11: the game window goes to the X server
set -uo pipefail
DRIVER=$2
. "$(dirname "$0")/lib.sh" "$1" "wayland-$3"

# evdev key codes
KEY_SPACE=57

start_weston() {
  unset SDL_VIDEODRIVER QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=$WORK/xdg
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export WAYLAND_DISPLAY=pelk-e2e-wayland
  mkfifo "$WORK/driver"
  exec 7<>"$WORK/driver"  # held open for reading and writing: a write never waits
  PELK_DRIVER_FIFO=$WORK/driver weston --backend=headless-backend.so --use-pixman \
    --width=640 --height=480 --socket="$WAYLAND_DISPLAY" --no-config --idle-time=0 \
    --modules="$DRIVER" --log="$WORK/weston.log" >"$WORK/weston.out" 2>&1 &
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
  SEEN="keyboard focus on: $FOCUS; $(grep cursor "$WORK/state")"
  [[ "$FOCUS" =~ $1 ]]
}
cursor_hidden() { focus_is . && grep -qx 'cursor hidden' "$WORK/state"; }

# A screenshot of the output into $WORK/shot.png, for lib.sh's pixel checks.
wshot() {
  ask shot shot.ppm && "$CONVERT" "$WORK/shot.ppm" "$WORK/shot.png" ||
    fail "no screenshot: $(tail -n 5 "$WORK/weston.log")"
}

# The game's first frame fills the output: its keyboard focus is a 640 x 480 surface at the
# origin, showing the COUNT gauge's outline, both full bars and, in the top-left corner where
# weston's panel would be, the background picture.
BACKGROUND_20_10=$(pixel_of "$(dirname "$PELK")/gamedata/images/background.bmp" 20 10)
game_frame_shown() {
  focus_is '^640 480 0 0$' || return 1
  wshot
  gauges_shown &&
    pixel_is 20 10 $BACKGROUND_20_10 9 "background picture in the top-left corner"
}

case "$CASE" in
  wayland-no-x) unset DISPLAY ;;
  wayland-beside-x | wayland-sdl-x11) start_x ;;
  *) fail "unknown case" ;;
esac
start_weston
[ "$CASE" = wayland-sdl-x11 ] && export SDL_VIDEODRIVER=x11
"$PELK" >"$WORK/pelk.log" 2>&1 &
FIRST=$!
PIDS+=("$FIRST")

# The launcher, with the window decorations Qt draws itself on weston: a little larger than its
# 326 x 160 client area, never the whole output.
wait_for "$WAIT_START" "the launcher to take the keyboard" \
  focus_is '^(3[2-9][0-9]) (1[6-9][0-9]|2[0-3][0-9]) [0-9]+ [0-9]+$'
log "launcher: $FOCUS"

send key $KEY_SPACE
if [ "$CASE" = wayland-sdl-x11 ]; then
  wait_for "$WAIT_START" "the game's first frame on the X server" frame_shown
  focus_is '^640 480 ' && fail "the game window opened on weston: $FOCUS"
else
  wait_for "$WAIT_START" "the game's first frame over the whole output" game_frame_shown
  # The pointer over the game: the system pointer is hidden, the game's cursor square follows.
  send move 320 240
  wait_for "$WAIT" "the system pointer to be hidden" cursor_hidden
  wait_for "$WAIT" "the cursor square at the pointer" eval 'wshot && cursor_at 325 245'
  if [ -n "${DISPLAY:-}" ]; then
    xwininfo -root -tree | grep -q '"Form1"' && fail "a game window opened on the X server"
  fi
fi

# It ends as every pelk ends on SIGTERM (see exits.sh): in order, saying so, with status 0.
kill -TERM "$FIRST"
wait_for "$WAIT" "the program to end on SIGTERM" gone "$FIRST"
wait "$FIRST"
status=$?
((status == 0)) || fail "ended with status $status, want 0"
grep -q 'pelk: ending on TERM' "$WORK/pelk.log" || fail "did not end in order on SIGTERM"
log passed
