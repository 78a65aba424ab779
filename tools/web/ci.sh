#!/usr/bin/env bash
# CI's browser stage: the page built from scratch where nothing is cached (tools/web/build.sh
# --tests), then its suites under node and its end-to-end cases in headless chromium:
#
#   tools/web/ci.sh [-jN]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../packages.sh"
jobs=$(nproc)
case ${1:-} in -j*) jobs=${1#-j} ;; esac
pelk_install_packages "${PELK_WEB_PACKAGES[@]}"
"$here/build.sh" -j"$jobs" --tests
# No locale, as on a fresh root console; the cases wait for what they check, with deadlines.
env -u LANG -u LC_ALL -u LANGUAGE ctest --test-dir "$root/build/web/cmake" -L web \
  --output-on-failure -j"$jobs"
