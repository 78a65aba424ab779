#!/usr/bin/env bash
# End-to-end cases: the real pelk binary on its own Xvfb screen (640 x 480 x 24) with a small
# window manager, driven only from outside with xdotool and checked through screenshots of the
# root window and the processes it leaves.
#
#   e2e.sh PELK_BINARY CASE
set -uo pipefail
PELK=$1
CASE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelk-e2e-$CASE.XXXXXX")
CONVERT=/usr/bin/convert  # the real ImageMagick; other convert commands may be on PATH
PIDS=()

log() { echo "[$CASE] $*"; }

cleanup() {
  local pid
  for pid in $(pelk_pids) "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 0.2
  for pid in $(pelk_pids) "${PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  log "FAILED: $*"
  # The screen as it is now, and the last screenshot a check looked at.
  local keep="${E2E_ARTIFACTS:-${TMPDIR:-/tmp}}/pelk-e2e-$CASE-failure"
  if [ -n "${DISPLAY:-}" ] && xwd -root -silent 2>/dev/null | "$CONVERT" xwd:- "$keep-now.png" 2>/dev/null; then
    log "screen saved: $keep-now.png"
  fi
  [ -f "$WORK/shot.png" ] && cp "$WORK/shot.png" "$keep-checked.png" && log "checked screenshot saved: $keep-checked.png"
  [ -s "$WORK/pelk.log" ] && sed 's/^/  pelk: /' "$WORK/pelk.log"
  exit 1
}

# Our own X server, on a display number it picks itself.
start_x() {
  Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  PIDS+=($!)
  local i
  for i in $(seq 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.05
  done
  [ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
  export DISPLAY=":$(head -n1 "$WORK/display")"
  evilwm -fn fixed -bw 0 >/dev/null 2>&1 &
  PIDS+=($!)
  sleep 0.3
  unset QT_QPA_PLATFORM SDL_VIDEODRIVER
  export XDG_RUNTIME_DIR=$WORK/xdg
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# pelk processes that belong to our display (other test cases may run beside us).
pelk_pids() {
  local pid
  [ -n "${DISPLAY:-}" ] || return 0
  for pid in $(pgrep -x pelk); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "DISPLAY=$DISPLAY" && echo "$pid"
  done
}

start_pelk() {
  "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher || fail "no launcher window"
}

# Waits (up to $2 s) until the launcher window is mapped; sets LX LY (its client origin).
wait_launcher() {
  local t=${1:-10} i
  for i in $(seq $((t * 10))); do
    WID=$(xdotool search --onlyvisible --name "Luncher" 2>/dev/null | head -n1)
    if [ -n "$WID" ]; then
      eval "$(xdotool getwindowgeometry --shell "$WID")"
      LX=$X
      LY=$Y
      sleep 0.3
      return 0
    fi
    sleep 0.1
  done
  return 1
}

shot() { xwd -root -silent | "$CONVERT" xwd:- "$WORK/shot.png" || fail "screenshot"; }

# "r g b" of a pixel of the last screenshot.
pixel() {
  "$CONVERT" "$WORK/shot.png" -format '%[fx:int(255*p{'"$1,$2"'}.r+.5)] %[fx:int(255*p{'"$1,$2"'}.g+.5)] %[fx:int(255*p{'"$1,$2"'}.b+.5)]' info:
}

# expect_pixel X Y R G B [TOLERANCE] [WHAT]
expect_pixel() {
  local got r g b tol=${6:-6}
  got=$(pixel "$1" "$2")
  read -r r g b <<<"$got"
  if ((r < $3 - tol || r > $3 + tol || g < $4 - tol || g > $4 + tol || b < $5 - tol || b > $5 + tol)); then
    fail "${7:-pixel} at ($1,$2): got $got, want $3 $4 $5"
  fi
}

# Launcher-relative click and typing.
click_at() { xdotool mousemove $((LX + $1)) $((LY + $2)) click 1; sleep 0.3; }
set_text() {  # x y text: replaces the text of the box at launcher pixel (x, y)
  click_at "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  sleep 0.2
}
read_text() {  # x y: the text of the box at launcher pixel (x, y), through the clipboard
  click_at "$1" "$2"
  xdotool key ctrl+a ctrl+c
  sleep 0.3
  xclip -o -selection clipboard 2>/dev/null
}

# A key held long enough for a pass of the frame loop to see it.
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.1; }
pushup() { press Right; press Left; }

# True while the game view's window "Form1" is mapped and covers the whole screen.
game_visible() {
  local id
  id=$(xwininfo -root -tree 2>/dev/null | awk '/"Form1"/ {print $1; exit}')
  [ -n "$id" ] || return 1
  xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' &&
    xwininfo -id "$id" 2>/dev/null | grep -q -- '-geometry 640x480+0+0'
}

# Starts the game from the launcher (게 임 시 작) and waits until it covers the screen.
start_game() {
  click_at 232 24
  xdotool mousemove 325 245
  local i
  for i in $(seq 60); do
    if game_visible; then
      sleep 1
      return 0
    fi
    sleep 0.1
  done
  fail "the game view did not open"
}

alive() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; }

# Waits up to $2 s for process $1 to end.
wait_gone() {
  local i
  for i in $(seq $(($2 * 10))); do
    alive "$1" || return 0
    sleep 0.1
  done
  return 1
}

# After the first process ended: exactly one new pelk process on our display, with a launcher.
expect_relaunched() {
  wait_gone "$FIRST" "${1:-10}" || fail "the first process did not end"
  wait_launcher 10 || fail "no new launcher appeared"
  local others
  others=$(pelk_pids | grep -vx "$FIRST" | wc -l)
  [ "$others" -eq 1 ] || fail "expected one new pelk process, found $others"
}

expect_ended_alone() {
  wait_gone "$FIRST" "${1:-5}" || fail "the program did not end"
  sleep 1
  [ -z "$(pelk_pids)" ] || fail "a new pelk process was started: $(pelk_pids)"
}

start_x
start_pelk

case "$CASE" in
  launcher-opens)
    name=$(xdotool getwindowname "$WID")
    [ "$name" = "아싸 Zentu의 팔굽혀 펴기 게임 Luncher" ] || fail "title: $name"
    eval "$(xdotool getwindowgeometry --shell "$WID")"
    ((WIDTH == 326 && HEIGHT == 160)) || fail "client size ${WIDTH}x$HEIGHT"
    ((X >= 155 && X <= 159 && Y >= 158 && Y <= 162)) || fail "not centred: at $X,$Y"
    [ "$(read_text 140 20)" = "0.1" ] || fail "TIME SPEED is not 0.1"
    [ "$(read_text 152 44)" = "1" ] || fail "COUNT SPEED is not 1"
    ;;
  preset)
    set_text 140 20 "7"
    click_at 144 92  # 중
    [ "$(read_text 140 20)" = "0.2" ] || fail "TIME SPEED is not 0.2"
    [ "$(read_text 152 44)" = "1.3" ] || fail "COUNT SPEED is not 1.3"
    ;;
  game-opens)
    click_at 232 24
    sleep 0.5
    shot
    expect_pixel $((LX + 100)) $((LY + 60)) 255 255 255 6 "loading panel"
    start_game
    shot
    expect_pixel 512 200 0 0 0 6 "COUNT gauge outline"
    expect_pixel 537 200 0 255 189 8 "COUNT bar"
    expect_pixel 597 200 198 24 82 8 "TIME bar"
    # The cursor square follows the pointer (moved to 325, 245); its colour pulses through
    # RGB(p, p, 200) with p from 100 to 255.
    read -r r g b <<<"$(pixel 330 250)"
    ((r >= 95 && g >= 95 && r - g <= 8 && g - r <= 8 && b >= 194 && b <= 210)) ||
      fail "cursor square at (330,250): got $r $g $b"
    # (50, 50) is on the picture's white window frame: the floor is never white or black.
    bg=$(pixel 100 400)
    [ "$bg" != "255 255 255" ] && [ "$bg" != "0 0 0" ] || fail "no background picture: $bg"
    ;;
  pushups)
    set_text 140 20 "0"
    set_text 152 44 "10"
    start_game
    for _ in 1 2 3 4 5; do pushup; done
    sleep 0.3
    shot
    expect_pixel 537 115 255 255 255 6 "gauge inside above the bar"
    expect_pixel 537 116 255 255 255 6 "the bar's white border"
    expect_pixel 537 117 0 255 189 8 "the bar"
    alive "$FIRST" || fail "the program ended"
    ;;
  clear)
    set_text 152 44 "300"
    start_game
    pushup
    sleep 0.3
    shot
    clear_px=$(pixel 247 198)
    expect_relaunched 6
    [ "$clear_px" != "255 255 255" ] || fail "no clear picture"
    ;;
  fail)
    set_text 140 20 "300"
    start_game
    shot
    expect_relaunched 6
    ;;
  hotspot)
    start_game
    xdotool mousemove 536 437 click 1
    sleep 1
    alive "$FIRST" || fail "a click one pixel left of the button ended the game"
    xdotool mousemove 560 437 click 1
    expect_relaunched 3
    ;;
  escape)
    start_game
    press Escape
    expect_ended_alone 3
    ;;
  bad-setting)
    set_text 140 20 "abc"
    click_at 232 24
    sleep 3
    game_visible && fail "the game view opened"
    shot
    # The error panel: white, with its dark message text inside.
    expect_pixel $((LX + 40)) $((LY + 20)) 255 255 255 6 "error panel"
    alive "$FIRST" || fail "the launcher ended"
    ;;
  space-starts)
    # Focus starts on the unseen 게 임 실 행 button: Space opens the game at once.
    xdotool key space
    for _ in $(seq 10); do
      game_visible && break
      sleep 0.1
    done
    game_visible || fail "Space did not open the game view within 1 s"
    ;;
  sigterm)
    start_game
    kill -TERM "$FIRST"
    expect_ended_alone 3
    [ -z "$(pelk_pids)" ] || fail "still running"
    ;;
  exit)
    click_at 240 72  # E X I T
    expect_ended_alone 3
    ;;
  *)
    fail "unknown case"
    ;;
esac
log passed
