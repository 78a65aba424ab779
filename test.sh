#!/usr/bin/env bash
# Sets up and runs pelk's whole test suite: installs what is missing, builds, runs CTest, then
# builds and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}"

jobs=$(nproc)
run_suite() {  # build dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== pelk: test suite =="
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== pelk: test suite under AddressSanitizer + UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DPELK_SANITIZE=ON
