#!/usr/bin/env bash
# The memory of a long timedemo: the longest recording a game may leave (24 hours of a game
# whose time stands still) played by `pelk --timedemo` under Xvfb + evilwm for a while, then
# stopped by SIGINT; the resident memory every few seconds, per program given.
#
#   bench/timedemo_memory.sh PELK [OTHER_PELK ...]
#
# Environment: PELK_BENCH_SECONDS (how long each program plays, default 30),
# PELK_BENCH_EVERY (seconds between samples, default 5).
#
# Figures, one line per program: the passes played between the first sample (taken once it has
# played PELK_BENCH_EVERY seconds) and the last (from its own passes per second), the resident
# memory at those samples, and the growth between them per 100,000 passes and per minute.
set -uo pipefail
PLAY=${PELK_BENCH_SECONDS:-30}
EVERY=${PELK_BENCH_EVERY:-5}
. "$(dirname "$0")/../tests/e2e/lib.sh" "$(realpath "$1")" timedemo-memory

recording=$WORK/longest.rec
longest_recording >"$recording"

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

start_x
printf '%-40s %9s %12s %12s %20s %14s\n' program passes 'first KB' 'last KB' \
  'KB per 100k passes' 'KB per minute'
for program in "$@"; do
  "$program" --timedemo "$recording" >"$WORK/timedemo.txt" 2>"$WORK/pelk.log" &
  FIRST=$!
  wait_for "$WAIT_START" "the game window" game_visible
  # The first sample once the game has played for a while: its start touches pages of its own.
  sleep "$EVERY"
  first=$(rss_kb "$FIRST")
  began=$(now_ms)
  last=$first
  while (($(now_ms) - began < PLAY * 1000)); do
    sleep "$EVERY"
    last=$(rss_kb "$FIRST")
  done
  ended=$(now_ms)
  kill -INT "$FIRST"
  wait_for "$WAIT" "the timedemo to end" gone "$FIRST"
  rate=$(awk '/^timedemo:/ { print $7 }' "$WORK/timedemo.txt")
  awk -v p="$program" -v r="${rate:-0}" -v a="$first" -v b="$last" -v ms=$((ended - began)) '
    BEGIN {
      n = r * ms / 1000
      per = n > 0 ? (b - a) * 100000 / n : 0
      printf "%-40s %9d %12d %12d %20.1f %14.1f\n", p, n, a, b, per, (b - a) * 60000 / ms
    }'
done
