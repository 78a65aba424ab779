#!/usr/bin/env bash
# The end-to-end harness itself (lib.sh): a step's deadline grows with the machine's load, the
# case's own deadline ends a step that would wait beyond it, saying what it waited for, and
# CTest's limit for every end-to-end case leaves room for that. No X server is needed.
#
#   harness_test.sh BUILD_DIR CTEST
set -uo pipefail
build=$1
ctest=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../lib/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# case_with LOAD DEADLINE STEP_SECONDS: a case that waits for a condition that never holds,
# on a machine with that 1-minute load average; prints what the case printed.
case_with() {
  printf '%s 0.00 0.00 1/100 1\n' "$1" >"$work/loadavg"
  E2E_LOADAVG=$work/loadavg E2E_DEADLINE=$2 bash -c '
    . "$1/lib.sh" /bin/false harness
    wait_for "$2" "a condition that never holds" false' _ "$here" "$3" 2>&1
}

cpus=$(nproc)
# Idle: the step's own deadline, and the failure names what it waited for and what it saw.
out=$(case_with 0.00 600 1)
check "an idle machine: the step fails after its own time, saying so" \
  grep -Eq 'FAILED: waited [0-9]+ s \(1 s for an idle machine, times a slowness of 1\) for a condition that never holds; last seen: nothing' <<<"$out"
# Three tasks for each processor and a fraction: the step waits four times as long.
out=$(case_with "$((3 * cpus)).60" 600 1)
check "a load of 3.6 tasks a processor: a slowness of 4" \
  grep -Eq 'FAILED: waited [0-9]+ s \(1 s for an idle machine, times a slowness of 4\) for a condition' <<<"$out"
# Beyond E2E_MAX_SLOWNESS (8), no more.
out=$(E2E_MAX_SLOWNESS=2 case_with "$((50 * cpus))" 600 1)
check "the slowness is held to E2E_MAX_SLOWNESS" \
  grep -q 'times a slowness of 2) for a condition' <<<"$out"
# A step that would wait beyond the case's deadline ends there and says so.
out=$(case_with 0.00 2 60)
check "the case's deadline ends a longer step, saying so" \
  grep -q "(60 s for an idle machine, times a slowness of 1; cut short by the case's deadline of 2 s) for a condition that never holds" <<<"$out"

# CTest ends no end-to-end case before its own deadline has passed and it has had a minute to
# save what it saw.
"$ctest" --test-dir "$build" --show-only=json-v1 -L e2e >"$work/tests.json" 2>"$work/ctest.err" ||
  cat "$work/ctest.err"
check "CTest's limit is a minute or more above each end-to-end case's own deadline" \
  python3 - "$work/tests.json" <<'PY'
import json, sys
tests = json.load(open(sys.argv[1]))["tests"]
bad = []
for t in tests:
    props = {p["name"]: p["value"] for p in t.get("properties", [])}
    env = dict(e.split("=", 1) for e in props.get("ENVIRONMENT", []))
    deadline = int(env.get("E2E_DEADLINE", 1080))
    timeout = float(props.get("TIMEOUT", 1500))
    if timeout < deadline + 60:
        bad.append(f"{t['name']}: TIMEOUT {timeout:g}, deadline {deadline}")
print(f"{len(tests)} end-to-end cases")
for b in bad:
    print("  " + b)
sys.exit(1 if bad or not tests else 0)
PY
summary
