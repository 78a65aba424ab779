#!/usr/bin/env bash
# The real program's timedemo under Xvfb + evilwm: a recorded game played as fast as each
# presenter shows it, at each screen size; one line of figures per presenter and size.
#
#   bench/timedemo.sh PELK [WxH ...]        (default size: 1280x1024)
#
# Environment: PELK_TIMEDEMO_RECORDING (a recording to time; without it one is recorded first:
# PELK_BENCH_SECONDS of push-ups with the pointer moving, default 20, then MENU),
# PELK_TIMEDEMO_RUNS (runs per presenter and size, default 3), PELK_PRESENTERS (default
# "cpu gpu", each passed to the program as PELK_PRESENTER).
#
# Figures, as pelk --timedemo prints them:
#   passes/s   the recording's passes over the wall time from its first yield to its end
#   compose    per pass, from the key scan to the present: min / median / max, ms
#   present    per pass, the presenter's present: min / median / max, ms
set -uo pipefail
PELK=$(realpath "$1")
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1280x1024)
RUNS=${PELK_TIMEDEMO_RUNS:-3}
read -ra PRESENTERS <<<"${PELK_PRESENTERS:-cpu gpu}"
PLAY=${PELK_BENCH_SECONDS:-20}
. "$(dirname "$0")/../tests/e2e/lib.sh" "$PELK" timedemo

recording=${PELK_TIMEDEMO_RECORDING:-}
if [ -z "$recording" ]; then
  # A game to time: Right and Left held in turn, the pointer moving, then a click on MENU.
  recording=$WORK/bench.rec
  SIZE=640x480
  start_x
  "$PELK" --record "$recording" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
  set_text 140 20 "0"
  start_game
  end=$(($(now_ms) + PLAY * 1000))
  n=0
  while [ "$(now_ms)" -lt "$end" ]; do
    for key in Right Left; do
      xdotool keydown "$key"
      sleep 0.1
      xdotool keyup "$key"
    done
    n=$((n + 1))
    xdotool mousemove $((20 + n * 37 % 460)) $((20 + n * 53 % 420))
  done
  xdotool mousemove 560 437 click 1
  wait_for "$WAIT_START" "the recording" test -s "$recording"
  for p in $(pelk_pids); do
    kill "$p" 2>/dev/null
    wait_gone "$p" 5 || kill -9 "$p" 2>/dev/null
  done
  stop_x
fi
passes=$(sed -n 's/^passes //p' "$recording")
echo "recording: $recording ($passes passes)"

printf '%-10s %-9s %6s %9s %26s %26s\n' size presenter passes 'passes/s' \
  'compose min/median/max ms' 'present min/median/max ms'
for size in "${SIZES[@]}"; do
  SIZE=$size
  start_x
  for presenter in "${PRESENTERS[@]}"; do
    for _ in $(seq "$RUNS"); do
      PELK_PRESENTER=$presenter timeout -s KILL 600 "$PELK" --timedemo "$recording" \
        >"$WORK/timedemo.txt" 2>"$WORK/pelk.log" || {
        echo "timedemo failed at $size with $presenter: $(cat "$WORK/pelk.log")" >&2
        exit 1
      }
      awk -v size="$size" -v presenter="$presenter" '
        /^timedemo:/ { passes = $2; rate = $7 }
        /^  compose/ { compose = $3 "/" $6 "/" $9 }
        /^  present/ { present = $3 "/" $6 "/" $9 }
        END { printf "%-10s %-9s %6s %9s %26s %26s\n", size, presenter, passes, rate, compose, present }
      ' "$WORK/timedemo.txt"
    done
  done
  stop_x
done
