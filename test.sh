#!/usr/bin/env bash
# Sets up and runs pelk's whole test suite: installs what is missing, builds, runs CTest, then
# builds and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# builds the fuzz targets with clang and runs each for a short while under both sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}"

jobs=$(nproc)
run_suite() {  # preset (CMakePresets.json)
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j"$jobs"
  ctest --preset "$1" -j"$jobs"
}

echo "== pelk: test suite =="
run_suite test
echo "== pelk: test suite under AddressSanitizer + UndefinedBehaviorSanitizer =="
run_suite asan
echo "== pelk: fuzz targets (clang, libFuzzer) under AddressSanitizer + UndefinedBehaviorSanitizer =="
run_suite fuzz
