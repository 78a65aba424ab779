#!/usr/bin/env bash
# Many starts in a row, each of which must show its launcher: every game ends in a new start, so
# one start that fails ends a player's evening.
#
#   starts.sh PELK_BINARY CASE COUNT
#
#   back-to-back  the program started COUNT times, each ended on SIGTERM once its launcher is up,
#                 on an X server with no window manager and no other client: every end leaves
#                 the server without clients, and it resets itself as the next start connects
#   menu          COUNT relaunches by MENU under a window manager: Space in each launcher, a
#                 click on MENU in its game, and the next copy's launcher
#   reset-at-connect  a start on an X server that drops the first connections it takes, as one
#                 that resets itself drops those that come in meanwhile (xreset_proxy.py stands
#                 before the real server): one, three, then thirty dropped (the more drops, the
#                 likelier that a connection is closed before the program writes its first
#                 request to it); COUNT is not used
set -uo pipefail
COUNT=$3
. "$(dirname "$0")/lib.sh" "$1" "starts-$2"

# The launcher of process $1 is mapped (with no window manager nobody gives it the focus).
launcher_mapped() {
  SEEN="no visible launcher window of process $1"
  xdotool search --all --onlyvisible --pid "$1" --name "Luncher" >/dev/null 2>&1 && return 0
  alive "$1" && return 1
  wait "$1"
  local status=$?
  ((status > 128)) && status="$status (killed by SIG$(kill -l $((status - 128))))"
  SEEN="process $1 ended with no launcher, status $status: $(cat "$WORK/pelk.log")"
  return 2
}

# The launcher of the next copy is up: a visible launcher on this case's own screen of a process
# other than FIRST (cheaper than looking through every pelk process's environment); sets NEW.
next_launcher() {
  local w pid
  SEEN="no launcher of a process other than $FIRST"
  for w in $(xdotool search --onlyvisible --name "Luncher" 2>/dev/null); do
    pid=$(xdotool getwindowpid "$w" 2>/dev/null)
    [ -n "$pid" ] && [ "$pid" != "$FIRST" ] && NEW=$pid && return 0
  done
  return 1
}

# launcher_then_term WHAT [DISPLAY]: the program started anew (on DISPLAY, by default the case's
# own) shows its launcher, then ends in order on SIGTERM with status 0.
launcher_then_term() {
  DISPLAY=${2:-$DISPLAY} "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_for "$WAIT_START" "the launcher of $1" launcher_mapped "$FIRST"
  kill -TERM "$FIRST"
  wait_for "$WAIT" "$1 to end on SIGTERM" gone "$FIRST"
  wait "$FIRST"
  local status=$?
  ((status == 0)) || fail "$1 ended with status $status: $(cat "$WORK/pelk.log")"
}

start_x
case "$CASE" in
  starts-back-to-back)
    # The window manager goes: from now on the program is the server's only lasting client.
    kill "$WM" && wait_gone "$WM" "$WAIT" || fail "the window manager did not end"
    for ((i = 1; i <= COUNT; i++)); do
      launcher_then_term "start $i"
    done
    ;;
  starts-menu)
    start_pelk
    for ((i = 1; i <= COUNT; i++)); do
      xdotool key space
      wait_for "$WAIT_START" "the game of copy $i" game_visible
      # One click, as soon as the window is mapped: the copy ends (once it has started the
      # next and given the display back).
      xdotool mousemove 560 437 click 1
      wait_for "$WAIT_START" "copy $i to end after one click on MENU" gone "$FIRST"
      wait_for "$WAIT_START" "the launcher of copy $((i + 1))" next_launcher
      wait_launcher "$NEW"
      FIRST=$NEW
    done
    # Every copy but the last has ended, and no other was started beside them.
    [ "$(pelk_pids)" = "$FIRST" ] || fail "pelk processes left: $(pelk_pids | tr '\n' ' ')"
    ;;
  starts-reset-at-connect)
    # A display number no server has, kept from the others by a lock file as a server's is.
    for ((n = 200; n < 300; n++)); do
      LOCK=/tmp/.X$n-lock
      [ -e "/tmp/.X11-unix/X$n" ] && continue
      (set -C && printf '%10d\n' $$ >"$LOCK") 2>/dev/null && break
    done
    ((n < 300)) || fail "no free display number"
    SOCKET=/tmp/.X11-unix/X$n
    trap 'rm -f "$LOCK" "$SOCKET"; cleanup' EXIT
    for drops in 1 3 30; do
      rm -f "$SOCKET"
      "$(dirname "$0")/xreset_proxy.py" "$SOCKET" "/tmp/.X11-unix/X${DISPLAY#:}" "$drops" &
      PROXY=$!
      PIDS+=("$PROXY")
      wait_for "$WAIT" "the proxy's socket" test -S "$SOCKET"
      launcher_then_term "the start after $drops connections dropped" ":$n"
      kill "$PROXY"
      wait "$PROXY" 2>/dev/null
    done
    ;;
  *) fail "unknown case" ;;
esac
log "$COUNT starts, each with its launcher"
log passed
