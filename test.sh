#!/usr/bin/env bash
# Sets up and runs pelk's whole test suite: installs what is missing, builds, runs CTest, then
# builds and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# builds the fuzz targets with clang and runs each for a short while under both sanitizers,
# and last builds the Debian source package in a fresh Debian 12 root and checks it.
# The suite runs once with no locale at all (as on a fresh root console) and once in the C
# locale, whatever the caller's is.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}"

jobs=$(nproc)
no_locale=(env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LC_COLLATE
  -u LC_NUMERIC -u LC_TIME)
run_suite() {  # preset (CMakePresets.json), then the locale's settings (NAME=VALUE...)
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  "${no_locale[@]}" "$@" ctest --preset "$preset" -j"$jobs"
}

echo "== pelk: test suite (LANG unset) =="
run_suite test
echo "== pelk: test suite under AddressSanitizer + UndefinedBehaviorSanitizer (LANG=C) =="
run_suite asan LANG=C
echo "== pelk: fuzz targets (clang, libFuzzer) under AddressSanitizer + UndefinedBehaviorSanitizer =="
run_suite fuzz LANG=C.UTF-8
echo "== pelk: the README's fuzz example, for a few seconds =="
tests/install/readme_fuzz_test.sh
echo "== pelk: Debian source package, built in a fresh Debian 12 root =="
tools/debian-package.sh
