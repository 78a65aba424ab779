#!/usr/bin/env bash
# Every way the program ends, end to end: how it ends (exit status, or the signal), which pelk
# processes are left (one new launcher, or none), no core, and the pointer visible afterwards.
# Beside them, the pass report on SIGUSR1: with PELK_PASS_REPORT set the game tells its passes
# and goes on (pass-report); without it SIGUSR1 ends the program as it always did (usr1-no-report).
# With few descriptors (term-few-descriptors, and few-descriptors-options with --record and
# --play) the end on SIGTERM is in order all the same.
#
#   exits.sh PELK_BINARY CASE PELK_XCHECK
set -uo pipefail
XCHECK=$3
. "$(dirname "$0")/lib.sh" "$1" "$2"

# CASE: what leads there and how it ends | the first process's status | relaunch or alone
declare -A WANT=(
  [clear]="0 relaunch" [fail]="0 relaunch" [hotspot]="0 relaunch"
  [escape]="0 alone" [exit-button]="0 alone" [launcher-close]="0 alone" [game-close]="0 alone"
  [term-launcher]="0 alone" [term-loading]="0 alone"
  [term-play]="0 alone" [int-play]="0 alone" [hup-play]="0 alone"
  [term-box]="0 alone" [int-box]="0 alone" [hup-box]="0 alone"
  [x-killed]="1 alone" [wm-killed]="0 alone" [wm-quits]="0 alone"
  [term-few-descriptors]="0 alone" [few-descriptors-options]="0 alone"
  [term-display-stopped]="143 alone"
  [pass-report]="0 alone" [usr1-no-report]="$((128 + 10)) alone"
)
[ -n "${WANT[$CASE]:-}" ] || fail "unknown case"
if [[ "$CASE" == *few-descriptors* ]] && [ "${PELK_SANITIZED:-0}" = 1 ]; then
  log "skipped: a sanitizer build needs free descriptors for its own checks"
  exit 77
fi
read -r want_status want_after <<<"${WANT[$CASE]}"

# The message box's two corners, away from its text and button, show its own colour (a box
# that is mapped but never painted shows what was behind it: the black screen at its corners).
box_painted() {
  local box
  box=$(xdotool search --all --onlyvisible --pid "$FIRST" --name '^pelk$' 2>/dev/null | head -n1)
  SEEN="no message box"
  [ -n "$box" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$box")"
  local corner other
  corner=$(pixel $((X + 3)) $((Y + HEIGHT - 4)))
  other=$(pixel $((X + WIDTH - 4)) $((Y + 3)))
  SEEN="the box's corners are $corner and $other"
  [ "$corner" = "$other" ] && [ "$corner" != "0 0 0" ]
}

play() {
  start_game
  wait_for "$WAIT" "the pointer hidden during play" pointer_is hidden
}

# passes_reported N: stderr holds N pass reports or more; PASSES is the last count.
passes_reported() {
  local lines
  lines=$(grep -cx 'pelk: passes [0-9]*' "$WORK/pelk.log")
  PASSES=$(sed -n 's/^pelk: passes \([0-9]*\)$/\1/p' "$WORK/pelk.log" | tail -n 1)
  SEEN="$lines pass reports, the last: ${PASSES:-none}"
  ((lines >= $1))
}

# report_grows N: asks for a report; true once the last one counts more than N passes.
report_grows() {
  kill -USR1 "$FIRST" 2>/dev/null || return 2
  passes_reported 1 && ((PASSES > $1))
}

start_x
# The program's messages and any core land in the case's own folder.
ulimit -c unlimited
cd "$WORK" || fail "no work folder"
case "$CASE" in
  *-box)
    # A copy of the program without its pictures: the game shows the picture box.
    mkdir "$WORK/bare"
    cp "$PELK" "$WORK/bare/pelk"
    PELK=$WORK/bare/pelk
    ;;
  pass-report) export PELK_PASS_REPORT=1 ;;
  # As root at a console: no XDG_RUNTIME_DIR. The toolkit's own chatter about it stays off
  # stderr, in this program and in the copy it starts.
  fail) unset XDG_RUNTIME_DIR ;;
esac
if [ "$CASE" = term-few-descriptors ]; then
  # So few descriptors that the pictures cannot be opened: the box still paints, and the end
  # is in order.
  start_pelk_bare 11
elif [ "$CASE" = few-descriptors-options ]; then
  # As few with --record (its launcher) and --play (its game, or the box saying its pictures
  # cannot be opened), at each limit from the one a plain start needs: the end is in order.
  mkdir "$WORK/recordings"
  for limit in 11 12 13; do
    for option in --record --play; do
      if [ "$option" = --record ]; then
        start_pelk_bare "$limit" --record "$WORK/recordings/game.rec"
      else
        start_bare "$limit" --play "$(dirname "$0")/../tools/menu.rec"
        wait_for "$WAIT_START" "the game or its picture box ($option at $limit)" \
          eval 'box_shown || game_visible'
      fi
      kill -TERM "$FIRST"
      wait_for "$WAIT" "the end on SIGTERM ($option at $limit)" gone "$FIRST"
      wait "$FIRST"
      status=$?
      ((status == 0)) || fail "$option at $limit ended with status $status: $(cat "$WORK/pelk.log")"
      grep -qx "pelk: ending on TERM" "$WORK/pelk.log" ||
        fail "$option at $limit: no orderly end on SIGTERM: $(cat "$WORK/pelk.log")"
      log "$option at $limit descriptors: launcher or game, an orderly end"
    done
  done
  log passed
  exit 0
else
  start_pelk
fi

case "$CASE" in
  clear)
    set_text 152 44 "300"
    play
    prepare_pushups
    pushup_until_seen clear.bmp 101 140
    ;;
  fail)
    set_text 140 20 "300"
    click_at 232 24
    wait_for "$WAIT_START" "the game view" game_visible  # the time runs out at once
    wait_for "$WAIT" "the pointer hidden during play" pointer_is hidden
    ;;
  hotspot)
    play
    xdotool mousemove 560 437 click 1
    ;;
  escape)
    play
    hold Escape "the program to end" gone "$FIRST"
    ;;
  exit-button) click_at 240 72 ;;
  launcher-close) "$XCHECK" close "$WID" ;;
  game-close)
    play
    "$XCHECK" close "$GID"
    ;;
  term-launcher) kill -TERM "$FIRST" ;;
  term-loading)
    click_at 232 24
    expect_pixel $((LX + 100)) $((LY + 60)) 255 255 255 6 "loading panel"
    kill -TERM "$FIRST"
    ;;
  *-play)
    play
    kill -"$(tr a-z A-Z <<<"${CASE%-play}")" "$FIRST"
    ;;
  *-box)
    click_at 232 24
    wait_for "$WAIT_START" "the picture box" box_shown
    game_visible && fail "the game window is still on the screen behind the box"
    wait_for "$WAIT" "the pointer shown with the box" pointer_is visible
    kill -"$(tr a-z A-Z <<<"${CASE%-box}")" "$FIRST"
    ;;
  x-killed)
    play
    kill -9 "$XVFB"  # the X server
    ;;
  wm-killed | wm-quits)
    # The window manager ends mid-game (killed, or ending in order); the game takes the
    # keyboard back, and Escape still ends it.
    play
    if [ "$CASE" = wm-killed ]; then kill -KILL "$WM"; else kill -TERM "$WM"; fi
    wait_for "$WAIT" "the window manager to end" gone "$WM"
    wait_for "$WAIT" "the keyboard focus on the game again" game_focused
    hold Escape "the program to end" gone "$FIRST"
    ;;
  term-display-stopped)
    # The display server stops answering mid-game: the game's loop waits for it and never gets
    # to the orderly end, so the program ends at once, by the signal itself (status 128 + 15),
    # and the server, running again, gives the screen and the pointer back.
    play
    kill -STOP "$XVFB"
    kill -TERM "$FIRST"
    poll "$WAIT" gone "$FIRST"
    ended=$?
    kill -CONT "$XVFB"
    ((ended == 0)) || fail "the program did not end while the display server was stopped"
    ;;
  term-few-descriptors)
    click_at 232 24
    wait_for "$WAIT_START" "the picture box" box_shown
    wait_for "$WAIT" "the picture box painted" shows box_painted
    kill -TERM "$FIRST"
    ;;
  pass-report)
    play
    kill -USR1 "$FIRST"
    wait_for "$WAIT" "a pass report" passes_reported 1
    first=$PASSES
    ((first > 0)) || fail "the first report counts $first passes, after the game's first frame"
    # The game goes on: a later report counts the passes played since.
    wait_for "$WAIT" "a report of more than $first passes" report_grows "$first"
    kill -TERM "$FIRST"
    ;;
  usr1-no-report)
    play
    kill -USR1 "$FIRST"
    ;;
esac

if [ "$want_after" = relaunch ]; then expect_relaunched; else expect_ended_alone; fi
wait "$FIRST"
status=$?
[ "$status" -eq "$want_status" ] || fail "the first process ended with status $status, want $want_status"
cores=$(find "$WORK" -maxdepth 2 -name 'core*' -type f)
[ -z "$cores" ] || fail "core dumped: $cores"
case "$CASE" in
  x-killed)
    grep -qx "pelk: lost the connection to the display" "$WORK/pelk.log" ||
      fail "no line on stderr saying the display connection was lost"
    ;;
  term-few-descriptors)
    grep -qx "pelk: ending on TERM" "$WORK/pelk.log" || fail "no orderly end on SIGTERM"
    ;;
  term-display-stopped)
    grep -qx "pelk: SIGTERM: no orderly end within 3 s; ending at once" "$WORK/pelk.log" ||
      fail "no line on stderr saying the program ended at once"
    ;;
  fail)
    [ ! -s "$WORK/pelk.log" ] || fail "stderr of the game and of the copy it started: $(cat "$WORK/pelk.log")"
    ;;
esac
[ "$CASE" = x-killed ] || wait_for "$WAIT" "the pointer visible after the end" pointer_is visible
log passed
