#!/usr/bin/env bash
# Sets up and runs pelk's whole test suite: installs what is missing, builds, runs CTest, then
# builds and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# builds the fuzz targets with clang and runs each for a short while under both sanitizers.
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
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DPELK_SANITIZE=ON
echo "== pelk: fuzz targets (clang, libFuzzer) under AddressSanitizer + UndefinedBehaviorSanitizer =="
run_suite build/fuzz -DCMAKE_BUILD_TYPE=Debug -DPELK_SANITIZE=ON -DPELK_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++
