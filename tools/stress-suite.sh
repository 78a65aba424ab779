#!/usr/bin/env bash
# Runs the end-to-end cases of both builds N times on a small, busy machine: pinned to two
# cores with six CPU-bound loops beside them, all cases of a build at once. Prints the passes
# and failures of every case, how long each run took and a total per build; exits non-zero if
# anything failed.
#
#   tools/stress-suite.sh [N]        (default 5; builds the presets test and asan first)
#
# Environment: STRESS_CPUS (default 0,1), STRESS_LOOPS (busy loops, default 6), STRESS_JOBS
# (cases at once, default 12), STRESS_PRESETS (default "test asan", of CMakePresets.json; each
# builds in build/PRESET).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
cpus=${STRESS_CPUS:-0,1}
nloops=${STRESS_LOOPS:-6}
jobs=${STRESS_JOBS:-12}
read -ra presets <<<"${STRESS_PRESETS:-test asan}"
builds=()
for p in "${presets[@]}"; do
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j"$(nproc)" >/dev/null
  builds+=("build/$p")
done

# The busy loops on the same cores, for as long as we run.
loops=()
for _ in $(seq "$nloops"); do
  taskset -c "$cpus" bash -c 'while :; do :; done' &
  loops+=($!)
done
trap 'kill "${loops[@]}" 2>/dev/null' EXIT

declare -A pass fail skip
failed=0
start=$SECONDS
echo "$runs runs of the end-to-end cases of ${builds[*]} on cores $cpus with $nloops busy loops," \
  "$jobs cases at once"
log=$(mktemp -d "${TMPDIR:-/tmp}/pelk-stress.XXXXXX")
# The three cases that took longest in a CTest log, with their times.
slowest() {
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$1" |
    sort -rn | head -n 3 | awk '{printf "%s%s %.0f s", (NR > 1 ? ", " : ""), $2, $1}'
}
for run in $(seq "$runs"); do
  for b in "${builds[@]}"; do
    out="$log/$(basename "$b")-$run.log"
    t0=$SECONDS
    taskset -c "$cpus" ctest --test-dir "$b" -L e2e -j"$jobs" --output-on-failure >"$out" 2>&1 || true
    while read -r name result; do
      key="$(basename "$b") $name"
      if [ "$result" = Passed ]; then
        pass[$key]=$((${pass[$key]:-0} + 1))
      elif [ "$result" = Skipped ]; then  # a case that cannot run in this build says so
        skip[$key]=$((${skip[$key]:-0} + 1))
      else
        fail[$key]=$((${fail[$key]:-0} + 1))
        failed=1
      fi
    done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+ *(\*+)?([A-Za-z]+).*/\1 \3/p' "$out")
    grep -qE 'tests passed' "$out" || failed=1  # CTest itself did not finish
    echo "run $run, $(basename "$b"): $(grep -E 'tests passed' "$out" || echo 'no summary')," \
      "$((SECONDS - t0)) s; the slowest: $(slowest "$out")"
  done
done

echo
printf '%-8s %-52s %6s %6s %7s\n' build case passed failed skipped
for key in $(printf '%s\n' "${!pass[@]}" "${!fail[@]}" "${!skip[@]}" | sort -u | tr ' ' '|'); do
  k=${key//|/ }
  printf '%-8s %-52s %6d %6d %7d\n' "${k%% *}" "${k#* }" "${pass[$k]:-0}" "${fail[$k]:-0}" \
    "${skip[$k]:-0}"
done
for b in "${builds[@]}"; do
  p=0 f=0 s=0
  for key in "${!pass[@]}"; do [[ $key == "$(basename "$b") "* ]] && p=$((p + pass[$key])); done
  for key in "${!fail[@]}"; do [[ $key == "$(basename "$b") "* ]] && f=$((f + fail[$key])); done
  for key in "${!skip[@]}"; do [[ $key == "$(basename "$b") "* ]] && s=$((s + skip[$key])); done
  echo "$(basename "$b"): $p passed, $f failed, $s skipped over $runs runs"
done
echo "$((SECONDS - start)) s in all"
[ "$failed" -eq 0 ] || echo "logs of the failing runs: $log"
[ "$failed" -eq 0 ] && rm -rf "$log"
exit "$failed"
