#!/usr/bin/env bash
# Sets up and runs pelk's whole test suite: installs what is missing, builds, runs CTest, then
# builds and runs the suite again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# builds the fuzz targets with clang and runs each for a short while under both sanitizers,
# and last builds the Debian source package in a fresh Debian 12 root and checks it.
# The suite runs once with no locale at all (as on a fresh root console) and once in the C
# locale, whatever the caller's is.
#
#   ./test.sh [STAGE...]
#
# The stages, in this order when none is named: test, asan, fuzz, readme-fuzz, debian. Named
# ones run in the order given (CI, .ci/run, runs the Linux suites first and the Debian package
# beside the Windows build); the first that fails ends the run.
set -euo pipefail
cd "$(dirname "$0")"
all_stages=(test asan fuzz readme-fuzz debian)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for s in "${stages[@]}"; do
  case " ${all_stages[*]} " in
    *" $s "*) ;;
    *) echo "test.sh: no stage '$s' (the stages: ${all_stages[*]})" >&2; exit 2 ;;
  esac
done

. tools/packages.sh
pelk_install_packages "${PELK_BUILD_PACKAGES[@]}" "${PELK_TEST_PACKAGES[@]}"

jobs=$(nproc)
# CTest runs at least 12 cases at once: the end-to-end cases wait on screens part of the time,
# and tools/stress-suite.sh holds them to 12 at once on two busy cores.
test_jobs=$((jobs > 12 ? jobs : 12))
pelk_use_ccache
no_locale=(env -u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LC_COLLATE
  -u LC_NUMERIC -u LC_TIME)
run_suite() {  # preset (CMakePresets.json), CTest's options, then the locale (NAME=VALUE...)
  local preset=$1 options=$2
  shift 2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  # shellcheck disable=SC2086 # the options are words
  "${no_locale[@]}" "$@" ctest --preset "$preset" -j"$test_jobs" $options
}

stage_test() {
  echo "== pelk: test suite (LANG unset) =="
  run_suite test ""
}
stage_asan() {
  # The lint cases read the sources, whatever the build: they run with the test build.
  echo "== pelk: test suite under AddressSanitizer + UndefinedBehaviorSanitizer (LANG=C) =="
  run_suite asan "-LE lint" LANG=C
}
stage_fuzz() {
  echo "== pelk: fuzz targets (clang, libFuzzer) under AddressSanitizer + UndefinedBehaviorSanitizer =="
  run_suite fuzz "" LANG=C.UTF-8
}
stage_readme_fuzz() {
  echo "== pelk: the README's fuzz example, for a few seconds =="
  tests/install/readme_fuzz_test.sh
}
stage_debian() {
  echo "== pelk: Debian source package, built in a fresh Debian 12 root =="
  tools/debian-package.sh
}

for s in "${stages[@]}"; do
  "stage_${s//-/_}"
done
