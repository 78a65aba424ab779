#!/usr/bin/env bash
# End-to-end cases of the Windows program under Wine, on an Xvfb screen with evilwm, driven and
# checked as tests/e2e does on Linux (tests/e2e/lib.sh):
#
#   tests/windows/e2e.sh PELK_EXE play|session-end|console|commandline|record
#   tests/windows/e2e.sh --installer SETUP_EXE play
#
# play: the launcher shows its Korean texts; Space opens the full-screen game; a push-up moves
#   the COUNT bar; MENU ends the game with status 0 and brings exactly one new launcher, whose
#   game Escape ends; a second start ends on Escape with status 0; no Wine process of ours is
#   left. session-end: the end of the session (Wine's wineboot --end-session) during a game ends
#   the program in order, with status 0. console: started from a console, Ctrl+C pressed in it
#   ends the program in order, with status 0, in the launcher and in a game. commandline:
#   --version and --help print on the streams the program is handed, with status 0, and an
#   unknown option is refused with status 2.
#   record: a game with a push-up recorded (--record) under a name that is not ASCII, in a
#   folder whose name is not ASCII either, and ended by Escape, with status 0, leaves the
#   recording alone in its folder; --timedemo plays every pass of it and says so, with status 0.
# With --installer, the installer first installs silently (/S) for this user, the case plays the
#   installed copy, and the uninstaller (/S) then removes every file and the Start menu entry.
# Each case has a Wine prefix of its own: made by wineboot, or copied from PELK_WINE_TEMPLATE, a
#   prefix wineboot made that no program has used. Screenshots of the launcher and the game are
#   kept in E2E_ARTIFACTS when it is set.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
installer=""
if [ "${1:-}" = --installer ]; then
  installer=$(realpath "$2")
  shift 2
  set -- "$installer" "installed-$1"
fi
. "$here/../e2e/lib.sh" "$(realpath "$1")" "wine-$2"
WINE=$here/../../tools/windows/wine.sh
export PELK_WINEPREFIX=$WORK/wineprefix
export WINEPREFIX=$PELK_WINEPREFIX

keep() { [ -n "${E2E_ARTIFACTS:-}" ] && cp "$WORK/shot.png" "$E2E_ARTIFACTS/pelk-$CASE-$1.png"; }

# The pelk.exe processes of this case (marked by lib.sh's PELK_E2E_RUN, which Wine hands on to
# the programs it starts, relaunched copies too), and everything Wine runs for our prefix.
pelk_pids() {
  local pid
  for pid in $(pgrep -x pelk.exe); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "PELK_E2E_RUN=$WORK" &&
      echo "$pid"
  done
}
wine_pids() {
  local pid
  for pid in $(pgrep '(\.exe|^wineserver(64)?|^wine(64)?(-preloader)?)$'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      echo "$pid"
  done
}
no_wine_left() {
  local left
  left=$(wine_pids | xargs -r ps -o pid=,comm= -p | tr '\n' ' ')
  SEEN="still running: $left"
  [ -z "$left" ]
}

# Starts PELK under Wine (its exit status is "wait $FIRST"'s) and waits for its launcher.
start_wine_pelk() {
  "$WINE" "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
}
status_of() {
  wait "$1"
  local rc=$?
  [ "$rc" -eq "$2" ] || fail "exit status $rc, want $2; its output: $(cat "$WORK/pelk.log")"
}

# The launcher's Korean texts are drawn: the program found a face with every letter (it says on
# stderr when it did not), and the face of the 게 임 시 작 button shows its blue and, on it, the
# letters' dark strokes.
korean_drawn() {
  SEEN="the program says: $(cat "$WORK/pelk.log")"
  ! grep -q "Korean letters" "$WORK/pelk.log" || return 2
  shot
  local counts
  counts=$("$CONVERT" "$WORK/shot.png" -crop "90x16+$((LX + 195))+$((LY + 17))" +repage \
    -depth 8 txt:- | awk -F'[(),]' 'NR > 1 {
      r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (b > 150 && r < 170 && g < 190) blue++
      else if (r < 90 && g < 90 && b < 120) dark++
    } END { printf "%d %d", blue, dark }')
  local blue dark
  read -r blue dark <<<"$counts"
  SEEN="the 게 임 시 작 button shows $blue blue and $dark dark pixels of 1440"
  ((blue >= 500 && dark >= 60))
}

start_x
# A new prefix, or a copy of one that PELK_WINE_TEMPLATE names, made the same way and not used
# since (a copy costs a fraction of a second, wineboot many seconds of processor time).
# Either way Wine's services start here, and not with the case's first program, whose output
# they would hold.
if [ -n "${PELK_WINE_TEMPLATE:-}" ]; then
  cp -a "$PELK_WINE_TEMPLATE" "$PELK_WINEPREFIX" || fail "cannot copy the Wine prefix $PELK_WINE_TEMPLATE"
  "$WINE" wineboot >/dev/null 2>&1 </dev/null || fail "wineboot could not start Wine's services"
else
  "$WINE" wineboot -i >/dev/null 2>&1 </dev/null || fail "wineboot could not make a Wine prefix"
fi
if [ -n "$installer" ]; then
  "$WINE" "$installer" /S || fail "the installer failed"
  programs=$("$WINE" cmd /c 'echo %LOCALAPPDATA%\Programs\pelk' 2>/dev/null | tr -d '\r')
  installed=$("$WINE" winepath -u "$programs" 2>/dev/null)
  startmenu=$("$WINE" winepath -u "$("$WINE" cmd /c 'echo %APPDATA%' | tr -d '\r')\\Microsoft\\Windows\\Start Menu\\Programs\\pelk.lnk")
  [ -f "$installed/pelk.exe" ] || fail "no pelk.exe in $installed after the installation"
  [ -f "$startmenu" ] || fail "no Start menu entry at $startmenu"
  PELK=$installed/pelk.exe
fi
# A packaged copy (its libraries beside it) runs with its own DLLs alone.
[ -f "$(dirname "$PELK")/Qt6Core.dll" ] && export PELK_WINE_PREFIX_DLLS=0

case "${CASE#wine-}" in
  play | installed-play)
    start_wine_pelk
    wait_for "$WAIT" "the launcher's Korean texts" korean_drawn
    keep launcher
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    keep game
    prepare_pushups
    # One push-up of 1 moves the top of the COUNT bar down one row: its white border at 67.
    pushup pixel_is 537 67 255 255 255 6 "the COUNT bar's white border one row lower"
    keep pushup
    xdotool mousemove 560 437 click 1
    expect_relaunched
    status_of "$FIRST" 0
    xdotool key space
    wait_for "$WAIT_START" "the new copy's game" frame_shown
    hold Escape "the new copy to end" gone "$NEW"
    start_wine_pelk
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    hold Escape "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    [ -z "$(pelk_pids)" ] || fail "a pelk.exe is still running: $(pelk_pids)"
    ;;
  session-end)
    start_wine_pelk
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    "$WINE" wineboot --end-session >/dev/null 2>&1
    wait_for "$WAIT" "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    grep -q "ending on the end of the session" "$WORK/pelk.log" ||
      fail "no orderly end: $(cat "$WORK/pelk.log")"
    ;;
  console)
    # Started from a console (console_parent.exe, beside the build's tests), as from a command
    # prompt: Ctrl+C pressed there, in the launcher and then in a game, ends the program in order.
    parent=$(dirname "$PELK")/tests/console_parent.exe
    [ -f "$parent" ] || fail "no $parent"
    program=$("$WINE" winepath -w "$PELK" 2>/dev/null)
    mkfifo "$WORK/presses"
    in_console() {
      PID=$(pelk_pids | head -n1)
      SEEN="pelk processes: $PID"
      [ -n "$PID" ]
    }
    for at in launcher game; do
      exec 8<>"$WORK/presses"  # each line written to it: a Ctrl+C
      "$WINE" "$parent" "$program" <"$WORK/presses" >"$WORK/pelk.log" 2>&1 8>&- &
      FIRST=$!
      wait_for "$WAIT_START" "pelk.exe started from the console" in_console
      wait_launcher "$PID"
      if [ "$at" = game ]; then
        xdotool key space
        wait_for "$WAIT_START" "the first frame of the game" frame_shown
      fi
      echo >&8
      wait_for "$WAIT" "the program to end on Ctrl+C in the $at" gone "$PID"
      exec 8>&-  # the console's program ends with the program's status
      status_of "$FIRST" 0
      grep -q "ending on Ctrl+C" "$WORK/pelk.log" ||
        fail "no orderly end on Ctrl+C in the $at: $(cat "$WORK/pelk.log")"
    done
    ;;
  commandline)
    # (Windows ends a printed line with CR LF.)
    out=$("$WINE" "$PELK" --version 2>"$WORK/err" | tr -d '\r')
    [ $? -eq 0 ] && [ "$out" = "pelk 1.1" ] && [ ! -s "$WORK/err" ] ||
      fail "--version printed \"$out\" and \"$(cat "$WORK/err")\""
    "$WINE" "$PELK" --help | grep -q -- "--version" || fail "--help does not list --version"
    "$WINE" "$PELK" --no-such-option >"$WORK/out" 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 2 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && [ ! -s "$WORK/out" ] ||
      fail "an unknown option: status $rc, stderr \"$(cat "$WORK/err")\""
    ;;
  record)
    recordings=$WORK/기록
    mkdir -p "$recordings"
    (cd "$recordings" && exec "$WINE" "$PELK" --record 게임.rec) >"$WORK/pelk.log" 2>&1 &
    FIRST=$!
    wait_launcher "$FIRST"
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    prepare_pushups
    pushup pixel_is 537 67 255 255 255 6 "the COUNT bar's white border one row lower"
    hold Escape "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    recorded() {
      SEEN="in the folder: $(ls -A "$recordings" | tr '\n' ' ')"
      [ -s "$recordings/게임.rec" ] && [ "$(ls -A "$recordings" | wc -l)" -eq 1 ]
    }
    wait_for "$WAIT" "the recording, alone in its folder" recorded
    passes=$(tr -d '\r' <"$recordings/게임.rec" | sed -n 's/^passes //p')
    [ -n "$passes" ] || fail "no passes in the recording: $(head -c 300 "$recordings/게임.rec")"
    out=$(cd "$recordings" && "$WINE" "$PELK" --timedemo 게임.rec 2>"$WORK/pelk.log" | tr -d '\r')
    rc=$?
    [ "$rc" -eq 0 ] || fail "--timedemo ended with status $rc: $(cat "$WORK/pelk.log")"
    grep -Eq "^timedemo: $passes passes in [0-9.]+ s" <<<"$out" || fail "--timedemo printed: $out"
    ;;
  *) fail "no such case" ;;
esac

if [ -n "$installer" ]; then
  "$WINE" "$installed/uninstall.exe" /S || fail "the uninstaller failed"
  gone_installed() {
    SEEN="left: $(find "$installed" "$startmenu" 2>/dev/null | tr '\n' ' ')"
    [ ! -e "$installed" ] && [ ! -e "$startmenu" ]
  }
  # The uninstaller runs from a copy of itself in the temporary folder, and returns at once.
  wait_for "$WAIT" "the uninstaller to remove the game" gone_installed
fi
wait_for "$WAIT" "every Wine process of this prefix to end" no_wine_left
log "passed"
