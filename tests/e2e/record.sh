#!/usr/bin/env bash
# Recorded games, end to end: the real program records a game played on a real desktop, and
# pelk-replay --verify plays the recording headless and must agree with it pass for pass; the
# recording is played back in the real window, timed, and written whole or not at all.
#
#   record.sh PELK_BINARY CASE PELK_REPLAY PELK_XCHECK README
#
#   menu        push-ups with held keys, Left Ctrl held over a push-up, pointer moves, a click
#               on MENU: a relaunch, and the new copy records nothing
#   clear       COUNT SPEED 100: three push-ups to CLEAR and its end delay
#   window      the game window closed
#   signal      SIGTERM during play
#   stuck       SIGTERM while the display server is stopped: no orderly end, the program ends at
#               once by the signal, and the game is still recorded
#   latin1      a recording named in Latin-1 bytes (not UTF-8) recorded, verified and played
#   x-killed    the X server killed during play
#   killed      SIGKILL during play: nothing under the recording's name
#   no-game     the launcher's E X I T: nothing recorded
#   refused     a name that is a fifo, a device, a folder or a link to a fifo: refused at the
#               start, one line and status 2, the name left as it was
#   link        a name that is a symbolic link: the link stays, the file it leads to is recorded
#   full        a recording that cannot be written whole (the file size limit): status 2, the
#               old recording kept
#   pipe        --play of a fifo and of a pipe (/dev/stdin) plays the game whole
#   cut         a recording cut short while it plays: one line saying so, status 2
#   longest     the longest recording a game may leave: --timedemo and pelk-replay --verify say
#               how far they have got, and end in order on SIGINT
#   play        a recorded CLEAR shown by --play, which ends with it; Escape stops another
#   timedemo    --timedemo prints its figures
#
# The commands run as the README's "Recording a game" shows them, and print what it shows.
set -uo pipefail
REPLAY=$3
XCHECK=$4
README=$5
. "$(dirname "$0")/lib.sh" "$1" "record-$2"
. "$(dirname "$0")/../lib/readme.sh"

REC=$WORK/recordings/game.rec
mkdir -p "$WORK/recordings"
start_x

# start_recording: the program with --record and the name of $REC in the recordings' folder, its
# launcher up.
start_recording() {
  (cd "$WORK/recordings" && exec "$PELK" --record "${REC##*/}") >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
}

# as_in_readme WHAT COMMAND FILE: FILE holds what the README shows under "$ COMMAND", in shape.
as_in_readme() {
  [ "$(shape <"$3")" = "$(readme_output "$README" "$2")" ] ||
    fail "$1 prints, unlike the README: $(cat "$3")"
}

# The recording is on disk, alone in its folder (no temporary file beside it).
recorded() {
  SEEN="in the folder: $(ls -A "$WORK/recordings" | tr '\n' ' ')"
  [ -s "$REC" ] && [ "$(ls -A "$WORK/recordings" | wc -l)" -eq 1 ]
}

# expect_verified END: pelk-replay --verify agrees with the recording, which ended by END. The
# programs print its name as SAID_REC (the path) and SAID_NAME (a pattern for the name alone).
expect_verified() {
  wait_for "$WAIT" "the recording" recorded
  local out
  out=$("$REPLAY" --verify "$REC" 2>&1) || fail "pelk-replay --verify: $out"
  [[ "$out" == "${SAID_REC:-$REC}: the replay agrees: "*" passes, $1, "* ]] ||
    fail "verified as: $out"
  log "$out"
  grep -q "^pelk: the game is recorded in ${SAID_NAME:-game.rec} (.* passes, $1)$" "$WORK/pelk.log" ||
    fail "the program did not say where it recorded the game: $(cat "$WORK/pelk.log")"
}

# start_playing: pelk --play of $REC by its name in the recordings' folder, its window up.
start_playing() {
  (cd "$WORK/recordings" && exec "$PELK" --play "${REC##*/}") >"$WORK/played.txt" \
    2>"$WORK/pelk.log" &
  FIRST=$!
  wait_for "$WAIT_START" "the game window" game_visible
}

# played_whole: --play ended by itself with status 0, the real window's game going as the
# recorded one (the player said no difference), and no new copy started.
played_whole() {
  expect_ended_alone
  wait "$FIRST"
  local status=$?
  [ "$status" -eq 0 ] || fail "--play ended with status $status: $(cat "$WORK/pelk.log")"
  ! grep '^pelk: the game' "$WORK/pelk.log" || fail "--play found the game to differ"
}

# A recorded game of one push-up of 300 to CLEAR, verified; the launcher it ends in closed.
record_clear() {
  start_recording
  set_text 152 44 "300"
  start_game
  prepare_pushups
  pushup_until_seen clear.bmp 101 140
  expect_relaunched
  expect_verified relaunch
  kill "$NEW"
  wait_for "$WAIT" "the new launcher to end" gone "$NEW"
}

# pushup_until_term: a game with a push-up, in the program just started, which SIGTERM ends.
pushup_until_term() {
  start_game
  prepare_pushups
  pushup
  kill -TERM "$FIRST"
  expect_ended_alone
}

# The game's thread waits for the display server with no end: a poll() without a timeout, as
# Xlib waits for a reply (x86-64's system call 7; elsewhere it is not looked for).
game_thread_stuck() {
  [ "$(uname -m)" = x86_64 ] || return 0
  local call timeout
  read -r call _ _ timeout _ <"/proc/$FIRST/syscall" || return 1
  [ "$call" = 7 ] && [ "$timeout" = 0xffffffff ]
}

# The COUNT bar's top edge: a push-up of 10 moves it 10 rows down (see e2e.sh pushups).
count_is() { pixel_is 537 $((66 + 10 * $1)) 255 255 255 6 "the COUNT bar's border after $1"; }

case "$CASE" in
  record-menu)
    start_recording
    set_text 140 20 "0"
    set_text 152 44 "10"
    start_game
    prepare_pushups
    pushup shows count_is 1
    pushup shows count_is 2
    # Left Ctrl held over a push-up: the poses follow the arrows, the count does not move.
    xdotool keydown Control_L
    hold Right "the sprite's first pose" sprite_is "$POSE1"
    hold Left "the sprite's second pose" sprite_is "$POSE2"
    xdotool keyup Control_L
    shows count_is 2 || fail "a push-up counted under Left Ctrl: $SEEN"
    pushup shows count_is 3
    move_and_sync 100 100
    move_and_sync 400 300
    xdotool mousemove 560 437 click 1
    expect_relaunched
    expect_verified relaunch
    grep '^pelk: the game is recorded' "$WORK/pelk.log" >"$WORK/said.txt"
    as_in_readme "pelk --record" "pelk --record game.rec" "$WORK/said.txt"
    grep -q '^pass .*keys 29,20[35]$' "$REC" || fail "no pass with Left Ctrl and an arrow down"
    grep -q ' movestep=40 ' "$REC" || fail "no state with the glide step of Left Ctrl"
    grep -q '^press 1 560 437$' "$REC" || fail "no click on MENU"
    # The new copy was started with no arguments: it records nothing.
    [ "$(tr '\0' ' ' <"/proc/$NEW/cmdline")" = "$PELK " ] ||
      fail "the new copy's command line: $(tr '\0' ' ' <"/proc/$NEW/cmdline")"
    ;;
  record-clear)
    start_recording
    set_text 152 44 "100"
    start_game
    prepare_pushups
    pushup shows count_is 10
    pushup shows count_is 20
    pushup_until_seen clear.bmp 101 140
    expect_relaunched
    expect_verified relaunch
    ;;
  record-window)
    start_recording
    start_game
    prepare_pushups
    pushup
    "$XCHECK" close "$GID"
    expect_ended_alone
    expect_verified quit
    grep -q '^close$' "$REC" || fail "no close in the recording"
    ;;
  record-signal | record-latin1)
    if [ "$CASE" = record-latin1 ]; then
      # "café.rec" with é as the one byte Latin-1 gives it, on a UTF-8 system.
      REC=$WORK/recordings/$'caf\xe9.rec'
      SAID_REC=$WORK/recordings/'caf\xe9.rec'
      SAID_NAME='caf\\xe9\.rec'
    fi
    start_recording
    pushup_until_term
    expect_verified signal
    if [ "$CASE" = record-latin1 ]; then
      start_playing
      played_whole
      [ ! -s "$WORK/played.txt" ] || fail "--play printed: $(cat "$WORK/played.txt")"
    fi
    ;;
  record-stuck)
    start_recording
    start_game
    prepare_pushups
    pushup
    kill -STOP "$XVFB"
    # The signal comes once the game's thread waits on the stopped server: no orderly end then.
    poll "$WAIT" game_thread_stuck
    stuck=$?
    ((stuck == 0)) && kill -TERM "$FIRST" && poll "$WAIT" gone "$FIRST"
    ended=$?
    kill -CONT "$XVFB"
    ((stuck == 0)) || fail "the game's thread never waited on the stopped display server"
    ((ended == 0)) || fail "the program did not end while the display server was stopped"
    wait "$FIRST"
    status=$?
    ((status == 128 + 15)) || fail "ended with status $status, not by SIGTERM itself"
    grep -qx "pelk: SIGTERM: no orderly end within 3 s; ending at once" "$WORK/pelk.log" ||
      fail "no line saying that the program ended at once: $(cat "$WORK/pelk.log")"
    expect_verified signal
    ;;
  record-x-killed)
    start_recording
    start_game
    prepare_pushups
    pushup
    kill -9 "$XVFB"
    wait_for "$WAIT_START" "the program to end" gone "$FIRST"
    expect_verified lost-display
    ;;
  record-killed)
    start_recording
    start_game
    prepare_pushups
    kill -9 "$FIRST"
    wait_for "$WAIT" "the program to end" gone "$FIRST"
    [ -z "$(ls -A "$WORK/recordings")" ] ||
      fail "left after SIGKILL: $(ls -A "$WORK/recordings" | tr '\n' ' ')"
    ;;
  record-no-game)
    start_recording
    click_at 240 72  # E X I T
    expect_ended_alone
    [ -z "$(ls -A "$WORK/recordings")" ] ||
      fail "left without a game: $(ls -A "$WORK/recordings" | tr '\n' ' ')"
    grep -qx "pelk: no game was played: nothing recorded" "$WORK/pelk.log" ||
      fail "no line saying that nothing was recorded: $(cat "$WORK/pelk.log")"
    ;;
  record-refused)
    mkfifo "$WORK/fifo" && ln -s fifo "$WORK/to-fifo" && mkdir "$WORK/folder" ||
      fail "no fifo, link or folder to record into"
    for name in fifo to-fifo /dev/null folder; do
      case $name in
        /*) path=$name ;;
        *) path=$WORK/$name ;;
      esac
      kind=$(stat -c %F "$path")
      timeout -s KILL "$WAIT_START" "$PELK" --record "$path" >"$WORK/out" 2>"$WORK/err"
      status=$?
      ((status == 2)) || fail "--record $name: status $status, want 2: $(cat "$WORK/err")"
      [ ! -s "$WORK/out" ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] &&
        grep -Eq "^pelk: cannot record into $path: (a fifo|a character device), not a regular file$|: Is a directory$" \
          "$WORK/err" || fail "--record $name said: $(cat "$WORK/out" "$WORK/err")"
      [ "$(stat -c %F "$path")" = "$kind" ] || fail "--record $name left $(stat -c %F "$path")"
    done
    [ -L "$WORK/to-fifo" ] || fail "the link to the fifo is gone"
    [ "$(ls -A "$WORK/folder")" = "" ] || fail "left in the folder: $(ls -A "$WORK/folder")"
    ;;
  record-link)
    # game.rec leads through a link in another folder to the file that takes the recording.
    mkdir -p "$WORK/kept" && ln -s ../kept/middle "$REC" && ln -s game.rec "$WORK/kept/middle" ||
      fail "no links to record through"
    start_recording
    pushup_until_term
    [ -L "$REC" ] && [ -L "$WORK/kept/middle" ] || fail "a link was replaced"
    [ -f "$WORK/kept/game.rec" ] || fail "the file the links lead to was not recorded"
    [ "$(ls -A "$WORK/kept" | tr '\n' ' ')" = "game.rec middle " ] ||
      fail "beside the recording: $(ls -A "$WORK/kept" | tr '\n' ' ')"
    out=$("$REPLAY" --verify "$REC" 2>&1) || fail "pelk-replay --verify: $out"
    log "$out"
    ;;
  record-full)
    # Files of 1 KiB at most, and writes past that fail (EFBIG) rather than end the program.
    echo "the old recording" >"$REC"
    (cd "$WORK/recordings" && trap '' XFSZ && ulimit -f 1 && exec "$PELK" --record game.rec) \
      >"$WORK/pelk.log" 2>&1 &
    FIRST=$!
    wait_launcher "$FIRST"
    start_game
    prepare_pushups
    pushup
    pushup
    kill -TERM "$FIRST"
    expect_ended_alone
    wait "$FIRST"
    status=$?
    ((status == 2)) || fail "a recording that was not written: status $status, want 2"
    grep -qx "pelk: cannot write the recording game.rec: File too large" "$WORK/pelk.log" ||
      fail "no line saying the recording was not written: $(cat "$WORK/pelk.log")"
    [ "$(cat "$REC")" = "the old recording" ] || fail "the old recording is gone: $(head -c 200 "$REC")"
    [ "$(ls -A "$WORK/recordings")" = game.rec ] ||
      fail "in the folder: $(ls -A "$WORK/recordings" | tr '\n' ' ')"
    ;;
  record-pipe)
    record_clear
    mkfifo "$WORK/fifo" || fail "no fifo"
    "$PELK" --play "$WORK/fifo" >"$WORK/played.txt" 2>"$WORK/pelk.log" &
    FIRST=$!
    timeout -s KILL "$WAIT" cat "$REC" >"$WORK/fifo" || fail "--play did not read the fifo"
    wait_for "$WAIT_START" "the game window of a fifo's recording" game_visible
    played_whole
    cat "$REC" | "$PELK" --play /dev/stdin >"$WORK/played.txt" 2>"$WORK/pelk.log" &
    FIRST=$!
    wait_for "$WAIT_START" "the game window of a piped recording" game_visible
    played_whole
    ;;
  record-cut)
    # 900 quiet passes (15 s), then more lines than the player has read ahead, then the rest.
    {
      printf 'recording 1\nsettings 0.01 1\npass 900\n'
      for i in $(seq 500); do echo "# line $i, which the player reads only after the first 900 passes"; done
      printf 'pass\npasses 901\nend signal\n'
      echo "state pass=901 pushcount=0 timecount=9.01 pose=1 movestep=10 spritex=200 spritey=130 endframes=0 pulse=250 pulsefalling=1 mousex=320 mousey=240"
      echo "frame none"
    } >"$REC"
    start_playing
    truncate -s 100 "$REC"
    wait_for "$WAIT_START" "the program to end" gone "$FIRST"
    wait "$FIRST"
    status=$?
    ((status == 2)) || fail "a recording cut short while it played: status $status, want 2"
    grep -Eq "^pelk: the recording cannot be read any further: line [0-9]+: the recording stops here" \
      "$WORK/pelk.log" || fail "no line saying the recording was cut short: $(cat "$WORK/pelk.log")"
    ;;
  record-longest)
    longest_recording >"$REC"
    progress() { grep -Eq "^$1pass [0-9]+ of 5184000\$" "$WORK/pelk.log"; }
    "$PELK" --timedemo "$REC" >"$WORK/timedemo.txt" 2>"$WORK/pelk.log" &
    FIRST=$!
    wait_for "$WAIT_START" "the timedemo's progress" progress "pelk: timedemo: "
    kill -INT "$FIRST"
    expect_ended_alone
    wait "$FIRST"
    status=$?
    ((status == 0)) || fail "--timedemo stopped by SIGINT: status $status: $(cat "$WORK/pelk.log")"
    grep -Eq "^pelk: timedemo: stopped after pass [0-9]+ of 5184000\$" "$WORK/pelk.log" ||
      fail "no line saying where the timedemo stopped: $(cat "$WORK/pelk.log")"
    grep -Eq "^timedemo: [0-9]+ passes in [0-9.]+ s: [0-9.]+ passes per second\$" "$WORK/timedemo.txt" ||
      fail "no figures of the passes played: $(cat "$WORK/timedemo.txt")"
    log "$(cat "$WORK/pelk.log" "$WORK/timedemo.txt")"
    "$REPLAY" --verify "$REC" >"$WORK/verdict.txt" 2>"$WORK/pelk.log" &
    pid=$!
    PIDS+=("$pid")
    wait_for "$WAIT_START" "the replay's progress" progress "pelk-replay: $REC: "
    kill -INT "$pid"
    wait_for "$WAIT" "the replay to end" gone "$pid"
    wait "$pid"
    status=$?
    ((status == 130)) || fail "pelk-replay --verify stopped by SIGINT: status $status"
    grep -Eq "^pelk-replay: $REC: SIGINT: stopped after pass [0-9]+ of 5184000, " "$WORK/pelk.log" ||
      fail "no line saying where the replay stopped: $(cat "$WORK/pelk.log")"
    [ ! -s "$WORK/verdict.txt" ] || fail "a verdict: $(cat "$WORK/verdict.txt")"
    ;;
  record-play)
    record_clear
    # Played back in the real window, with no launcher: the sprite's poses, then CLEAR, then
    # the end, with no new copy.
    start_playing
    wait_for "$WAIT" "the recorded CLEAR" picture_seen clear.bmp 101 140
    played_whole
    as_in_readme "pelk --play" "pelk --play game.rec" "$WORK/played.txt"
    [ -z "$(xdotool search --all --onlyvisible --name Luncher 2>/dev/null)" ] ||
      fail "a launcher showed"
    # Escape stops it before the recording's end.
    "$PELK" --play "$REC" >"$WORK/pelk.log" 2>&1 &
    FIRST=$!
    wait_for "$WAIT_START" "the game window" frame_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    hold Escape "the program to end" gone "$FIRST"
    expect_ended_alone
    wait "$FIRST"
    status=$?
    [ "$status" -eq 0 ] || fail "--play stopped by Escape with status $status"
    ;;
  record-timedemo)
    record_clear
    (cd "$WORK/recordings" && exec timeout -s KILL "$(scaled "$WAIT_START")" "$PELK" --timedemo game.rec) \
      >"$WORK/timedemo.txt" 2>"$WORK/pelk.log"
    status=$?
    [ "$status" -eq 0 ] || fail "--timedemo ended with status $status: $(cat "$WORK/pelk.log")"
    # Every pass of the recording, each with its key scan (CLEAR's end comes after it).
    passes=$(sed -n 's/^passes //p' "$REC")
    grep -Eq "^timedemo: $passes passes in [0-9.]+ s: [0-9.]+ passes per second\$" "$WORK/timedemo.txt" ||
      fail "timedemo printed: $(cat "$WORK/timedemo.txt")"
    for figure in compose present; do
      grep -Eq "^  $figure +min [0-9.]+ ms  median [0-9.]+ ms  max [0-9.]+ ms$" "$WORK/timedemo.txt" ||
        fail "no $figure figures: $(cat "$WORK/timedemo.txt")"
    done
    as_in_readme "pelk --timedemo" "pelk --timedemo game.rec" "$WORK/timedemo.txt"
    log "$(cat "$WORK/timedemo.txt")"
    [ -z "$(pelk_pids)" ] || fail "a new pelk process was started: $(pelk_pids)"
    ;;
  *)
    fail "unknown case"
    ;;
esac
log passed
