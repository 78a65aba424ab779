#!/usr/bin/env bash
# The Windows program while it plays under Wine, beside the Linux program of the same sources,
# on X11 (Xvfb + evilwm), each run on a screen of its own, the two in turn, one screen size
# after another:
#
#   bench/play_wine.sh PELK_EXE LINUX_PELK [WxH ...]        (default size: 1280x1024)
#
# e.g. bench/play_wine.sh build/windows/pelk.exe build/test/pelk
#
# Environment:
#   PELK_BENCH_SECONDS   play time measured, default 10
#   PELK_BENCH_RUNS      runs of each program at each size, interleaved, default 3
#   PELK_PRESENTER       gpu or cpu, passed to both programs
#   PELK_WINDOWS_PREFIX  the Windows libraries (tools/windows/build-deps.sh; found by it if unset)
#
# Figures, one line a run, then the medians and their ratios (Wine / Linux):
#   cpu%      utime + stime of all the program's threads over wall time, while playing (Wine runs
#             a Windows program in one Linux process, pelk.exe)
#   server%   the same for the X server, and under Wine for the wineserver too
#   passes/s  passes of the frame loop per second, as the program itself counts them (its pass
#             report, PELK_PASS_REPORT): on Linux asked with SIGUSR1 at both ends of the play; under
#             Wine the report's file, a line a second with the system's performance counter, read
#             at both ends
#   VmHWM     the program's peak resident memory at the end of the play, kB
#   presenter the presenter the program reports it took
set -uo pipefail
WINDOWS=$(realpath "$1")
LINUX=$(realpath "$2")
shift 2
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(1280x1024)
PLAY=${PELK_BENCH_SECONDS:-10}
RUNS=${PELK_BENCH_RUNS:-3}
TICKS=$(getconf CLK_TCK)
WINE=$(cd "$(dirname "$0")/.." && pwd)/tools/windows/wine.sh
. "$(dirname "$0")/../tests/e2e/lib.sh" "$LINUX" bench-wine
export PELK_WINEPREFIX=$WORK/wineprefix WINEPREFIX=$WORK/wineprefix
: "${PELK_WINDOWS_PREFIX:=$("$(dirname "$WINE")/build-deps.sh" --print-prefix)}"
export PELK_WINDOWS_PREFIX
# A packaged copy (its libraries beside it) runs with its own DLLs alone.
[ -f "$(dirname "$WINDOWS")/Qt6Core.dll" ] && export PELK_WINE_PREFIX_DLLS=0

# The pelk processes of this run, Linux's (lib.sh's pelk_pids looks for "pelk") and Wine's.
wine_pelk_pids() { run_pids pelk.exe; }
wineserver_pid() {
  local pid
  for pid in $(pgrep -x 'wineserver(64)?'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      echo "$pid" && return
  done
}
cleanup_wine() {
  local pid
  for pid in $(wine_pelk_pids); do kill "$pid" 2>/dev/null; done
  wineserver -k 2>/dev/null
}
trap 'cleanup_wine; cleanup' EXIT

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# The Windows program's last report line: PASSES and AT (seconds).
wine_passes() {
  read -r PASSES AT <<<"$(tr -d '\r' <"$WORK/passes.txt" |
    sed -n 's/^pelk [0-9]*: passes \([0-9]*\) at \([0-9.]*\) s$/\1 \2/p' | tail -n 1)"
}
reported_twice() {
  SEEN="$(grep -c ': passes ' "$WORK/passes.txt" 2>/dev/null) report lines"
  (($(grep -c ': passes ' "$WORK/passes.txt" 2>/dev/null) >= 2))
}

# measure linux|wine: one run on a screen of its own; FIGURES is "cpu% server% passes/s VmHWM
# presenter".
measure() {
  start_x
  local server=$XVFB wineserver="" wine=0 t0 t1 c0 c1 s0 s1 w0=0 w1=0 n0 n1 a0 a1 hwm presenter
  [ "$1" = wine ] && wine=1
  if [ "$1" = linux ]; then
    (cd "$WORK" && PELK_PASS_REPORT=1 exec "$LINUX" >"$WORK/program.log" 2>&1) &
    PID=$!
    PIDS+=("$PID")
    wait_launcher "$PID"
  else
    rm -f "$WORK/passes.txt"
    # (Wine runs the program in the process it was started as.)
    PELK_PASS_REPORT=$("$WINE" winepath -w "$WORK/passes.txt" 2>/dev/null) \
      "$WINE" "$WINDOWS" >"$WORK/program.log" 2>&1 &
    PID=$!
    wait_launcher "$PID"
    wineserver=$(wineserver_pid)
  fi
  xdotool key space
  wait_for "$WAIT_START" "the game window over the whole screen" game_visible
  [ "$1" = wine ] && wait_for "$WAIT_START" "the pass report" reported_twice
  sleep 1  # past the first frames
  t0=$(now_ms)
  c0=$(cpu_ticks "$PID")
  s0=$(cpu_ticks "$server")
  [ -n "$wineserver" ] && w0=$(cpu_ticks "$wineserver")
  if [ "$1" = linux ]; then passes_now; else wine_passes; fi
  n0=$PASSES a0=${AT:-0}
  sleep "$PLAY"
  t1=$(now_ms)
  c1=$(cpu_ticks "$PID")
  s1=$(cpu_ticks "$server")
  [ -n "$wineserver" ] && w1=$(cpu_ticks "$wineserver")
  if [ "$1" = linux ]; then passes_now; else wine_passes; fi
  n1=$PASSES a1=${AT:-0}
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$PID/status")
  if [ "$1" = linux ]; then
    presenter=$(sed -n 's/^pelk: presenter //p' "$WORK/program.log" | tail -n 1)
  else
    presenter=$(tr -d '\r' <"$WORK/passes.txt" | sed -n 's/^pelk [0-9]*: presenter //p' | tail -n 1)
  fi
  kill "$PID" 2>/dev/null
  wait_gone "$PID" 5 || kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  [ "$1" = wine ] && cleanup_wine
  stop_x
  FIGURES=$(awk -v c=$((c1 - c0)) -v s=$((s1 - s0 + w1 - w0)) -v t=$((t1 - t0)) -v hz="$TICKS" \
    -v n=$((n1 - n0)) -v a0="$a0" -v a1="$a1" -v wine="$wine" -v hwm="$hwm" \
    -v p="${presenter:-?}" 'BEGIN {
      rate = wine ? (a1 > a0 ? n / (a1 - a0) : 0) : n / (t / 1000)
      printf "%.1f %.1f %.1f %d %s\n", 100 * c / hz / (t / 1000), 100 * s / hz / (t / 1000),
        rate, hwm, p }')
}

"$WINE" wineboot -i >/dev/null 2>&1 </dev/null || fail "wineboot could not make a Wine prefix"
wineserver -w

printf '%-10s %-6s %6s %8s %9s %9s %s\n' size system 'cpu%' 'server%' 'passes/s' VmHWM presenter
: >"$WORK/figures"
for size in "${SIZES[@]}"; do
  SIZE=$size
  for _ in $(seq "$RUNS"); do
    for system in wine linux; do
      measure "$system"
      echo "$size $system $FIGURES" >>"$WORK/figures"
      read -r cpu server passes hwm presenter <<<"$FIGURES"
      printf '%-10s %-6s %6s %8s %9s %9s %s\n' "$size" "$system" "$cpu" "$server" "$passes" \
        "$hwm" "$presenter"
    done
  done
done

echo
echo "medians of $RUNS runs; wine / linux"
python3 - "$WORK/figures" <<'EOF'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    size, system, *figures = line.split()
    runs[(size, system)].append([float(v) for v in figures[:4]])
print(f"{'size':<10} {'cpu%':>16} {'server%':>16} {'passes/s':>16} {'VmHWM':>20}")
for (size, system) in list(runs):
    if system != "wine" or (size, "linux") not in runs:
        continue
    wine = [statistics.median(c) for c in zip(*runs[(size, "wine")])]
    linux = [statistics.median(c) for c in zip(*runs[(size, "linux")])]
    cols = [f"{w:.1f} / {l:.1f}" for w, l in zip(wine[:3], linux[:3])] + [f"{wine[3]:.0f} / {linux[3]:.0f}"]
    ratios = [f"{w / l:.2f}" if l else "-" for w, l in zip(wine, linux)]
    print(f"{size:<10} {cols[0]:>16} {cols[1]:>16} {cols[2]:>16} {cols[3]:>20}")
    print(f"{'ratio':<10} {ratios[0]:>16} {ratios[1]:>16} {ratios[2]:>16} {ratios[3]:>20}")
EOF
