#!/usr/bin/env bash
# The real program's command line, and its start where no display can be opened: what a player
# or a packager sees in a terminal. No X server is needed.
#
#   commandline.sh PELK_BINARY CASE
#
#   help          --help and -h: the usage on stdout, status 0, nothing on stderr
#   version       --version and -v: "pelk X.Y" on stdout, status 0
#   refused       an unknown option, an argument: one line on stderr, status 2
#   no-display    neither DISPLAY nor WAYLAND_DISPLAY set
#   bad-x         DISPLAY names no X server
#   stale-wayland WAYLAND_DISPLAY names no compositor, and there is no DISPLAY
#   no-plugin     QT_QPA_PLATFORM names a platform plugin that does not exist
#   hostile-wayland  WAYLAND_DISPLAY holds bytes that are not text and a terminal's escape
#                 sequence: written escaped, as every other line
#   x-as-wayland  WAYLAND_DISPLAY names an X server's socket (that server is started for it),
#                 and there is no DISPLAY
#
# Every case from no-display on: one line on stderr saying why, status 1; never Qt's abort.
set -uo pipefail
. "$(dirname "$0")/lib.sh" "$1" "commandline-$2"

# run ARGS...: runs the program with no display, ends it if it does not end by itself within
# the deadline, and sets STATUS, OUT and ERR.
run() {
  local limit
  limit=$(scaled "$WAIT_START")
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${ENV[@]}" timeout -s KILL "$limit" \
    "$PELK" "$@" >"$WORK/out" 2>"$WORK/err"
  STATUS=$?
  OUT=$(cat "$WORK/out")
  ERR=$(cat "$WORK/err")
  ((STATUS != 137)) || fail "pelk $* did not end within $limit s"
}
ENV=()

# expect_status N WHAT
expect_status() {
  ((STATUS == $1)) || fail "$2: status $STATUS, want $1; stdout: $OUT; stderr: $ERR"
}
# expect_one_line WHAT PATTERN: stderr is exactly one line, starting "pelk: " and matching
# PATTERN (an extended regular expression); nothing on stdout.
expect_one_line() {
  [ -z "$OUT" ] || fail "$1: something on stdout: $OUT"
  [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$1: stderr is not one line: $ERR"
  [[ "$ERR" =~ ^pelk:\ (.*)$2 ]] || fail "$1: stderr \"$ERR\" does not match \"$2\""
}
# refused_on_start WHAT PATTERN: the program ended at its start for want of a display.
refused_on_start() {
  run
  expect_status 1 "$1"
  expect_one_line "$1" "cannot open a display: .*$2"
}

case "$CASE" in
  commandline-help)
    for a in --help -h; do
      run "$a"
      expect_status 0 "pelk $a"
      [ -z "$ERR" ] || fail "pelk $a wrote to stderr: $ERR"
      [ "$(head -n1 "$WORK/out")" = "Usage: pelk [options]" ] || fail "pelk $a: usage line: $OUT"
      grep -q -- '-v, --version' "$WORK/out" || fail "pelk $a does not name --version: $OUT"
      grep -q '^  2  ' "$WORK/out" || fail "pelk $a does not give the exit statuses: $OUT"
    done
    ;;
  commandline-version)
    for a in --version -v; do
      run "$a"
      expect_status 0 "pelk $a"
      [ -z "$ERR" ] || fail "pelk $a wrote to stderr: $ERR"
      [[ "$OUT" =~ ^pelk\ [0-9]+\.[0-9]+$ ]] || fail "pelk $a printed \"$OUT\""
    done
    ;;
  commandline-refused)
    run --fullscreen
    expect_status 2 "pelk --fullscreen"
    expect_one_line "pelk --fullscreen" "unknown option '--fullscreen'.*pelk --help"
    run game.replay
    expect_status 2 "pelk game.replay"
    expect_one_line "pelk game.replay" "unexpected argument 'game.replay'"
    ;;
  commandline-no-display)
    refused_on_start "no display" "neither DISPLAY nor WAYLAND_DISPLAY is set"
    ;;
  commandline-bad-x)
    ENV=(DISPLAY=:65000)
    refused_on_start "DISPLAY=:65000" 'the X display ":65000" cannot be opened'
    ;;
  commandline-stale-wayland)
    mkdir -p "$WORK/xdg" && chmod 700 "$WORK/xdg"
    ENV=(XDG_RUNTIME_DIR="$WORK/xdg" WAYLAND_DISPLAY=pelk-no-such-compositor)
    refused_on_start "a stale WAYLAND_DISPLAY" 'no Wayland compositor answers at "pelk-no-such-compositor"'
    ;;
  commandline-no-plugin)
    ENV=(QT_QPA_PLATFORM=pelk-no-such-plugin)
    refused_on_start "QT_QPA_PLATFORM naming no plugin" 'platform plugin "pelk-no-such-plugin"'
    ;;
  commandline-hostile-wayland)
    mkdir -p "$WORK/xdg" && chmod 700 "$WORK/xdg"
    ENV=(XDG_RUNTIME_DIR="$WORK/xdg" WAYLAND_DISPLAY=$'\xff\xfe\x1b[31m')
    refused_on_start "WAYLAND_DISPLAY of bytes" 'at "\\xff\\xfe\\x1b\[31m"'
    LC_ALL=C grep -q $'[\x80-\xff\x1b]' "$WORK/err" && fail "raw bytes on stderr: $ERR"
    ;;
  commandline-x-as-wayland)
    start_x
    mkdir -p "$WORK/xdg" && chmod 700 "$WORK/xdg"
    socket=/tmp/.X11-unix/X${DISPLAY#:}
    [ -S "$socket" ] || fail "no socket $socket of the X server on $DISPLAY"
    ENV=(XDG_RUNTIME_DIR="$WORK/xdg" WAYLAND_DISPLAY="$socket")
    refused_on_start "WAYLAND_DISPLAY naming an X server's socket" \
      "\"$socket\" \\(WAYLAND_DISPLAY\\) answers, but not as a Wayland compositor"
    ;;
  *) fail "unknown case" ;;
esac
log passed
