#!/usr/bin/env bash
# tests/lint/tidy.py on a small fixture: a file that passes is checked once, then kept; a change
# in a header it includes brings the check back, and the header's finding fails it, every time;
# the header as it was is known again; --no-cache checks whatever is kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/build" "$work/cache"
cat >"$work/src/.clang-tidy" <<'END'
Checks: '-*,misc-redundant-expression'
WarningsAsErrors: '*'
HeaderFilterRegex: '.*'
END
echo 'inline int twice(int x) { return x + x; }' >"$work/src/b.h"
printf '#include "b.h"\nint f(int y) { return twice(y); }\n' >"$work/src/a.cpp"
cat >"$work/build/compile_commands.json" <<END
[{"directory": "$work/build", "file": "$work/src/a.cpp",
  "command": "c++ -std=c++20 -I$work/src -c $work/src/a.cpp -o a.o"}]
END

failed=0
expect() {  # STATUS TEXT WHAT [tidy.py's options...]: runs it, checks its status and output
  local want=$1 text=$2 what=$3 status=0
  shift 3
  python3 "$here/tidy.py" -p "$work/build" --cache "$work/cache" "$@" 'a\.cpp$' >"$work/out" 2>&1 ||
    status=$?
  if [ "$status" -eq "$want" ] && grep -q "$text" "$work/out"; then
    echo "ok: $what"
  else
    echo "FAILED: $what: status $status (want $want), output:"
    sed 's/^/  /' "$work/out"
    failed=1
  fi
}
expect 0 "1 checked and clean" "a clean file is checked"
expect 0 "1 unchanged since they passed" "and then kept"
echo 'inline int twice(int x) { return x == x ? x + x : 0; }' >"$work/src/b.h"
expect 1 "misc-redundant-expression" "a finding in a header it includes fails it"
expect 1 "1 with findings" "and fails it again: a failure is not kept"
echo 'inline int twice(int x) { return x + x; }' >"$work/src/b.h"
expect 0 "1 unchanged since they passed" "the header as it was is known again"
expect 0 "1 checked and clean" "--no-cache checks it" --no-cache
exit "$failed"
