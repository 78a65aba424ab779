# shellcheck shell=bash
# check DESCRIPTION COMMAND...: runs the command, prints ok/FAILED and counts both; summary
# prints the closing "N passed, N failed" line and fails if anything failed.
passes=0
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
    passes=$((passes + 1))
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
summary() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
