#!/usr/bin/env bash
# The README's fuzzing example, run as printed from the top of the tree after the fuzz build,
# except that it stops after a few seconds instead of ten minutes.
#   tests/install/readme_fuzz_test.sh
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
. tests/lib/check.sh
# The fenced block after "Fuzzing by hand".
example=$(sed -n '/Fuzzing by hand/,$p' README.md | sed -n '/^ *```$/,/^ *```$/p' | sed '1d; /^ *```$/,$d')
check "the README has a fuzzing example" grep -q -- '-max_total_time=600' <<<"$example"
short=$(sed 's/-max_total_time=600/-max_total_time=3/' <<<"$example")
echo "$short"
bash -euo pipefail -c "$short" >build/fuzz-example.log 2>&1
status=$?
check "the example runs as printed" test $status -eq 0
[ $status -eq 0 ] || tail -n 20 build/fuzz-example.log
summary
