#!/usr/bin/env bash
# Builds pelk for the browser with Debian's emscripten: the libraries once (build-deps.sh, kept
# in ~/.cache/pelk), then the game's core and the page in build/web/cmake; the page, a folder
# any static web server can serve, in build/web/pelk-VERSION-web/ and zipped beside it.
#
#   tools/web/build.sh [-jN] [--tests]
#
# --tests also builds the suites run under node (ctest --test-dir build/web/cmake -L web runs
# them and the page's end-to-end cases).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../packages.sh"
. "$here/emenv.sh"

jobs=$(nproc)
tests=OFF
while [ $# -gt 0 ]; do
  case $1 in
    -j) jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --tests) tests=ON; shift ;;
    -h | --help) sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "build.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

prefix=$("$here/build-deps.sh" -j"$jobs" | tail -n 1)
pelk_use_ccache "$root"
out=$root/build/web
mkdir -p "$out"
emcmake cmake -S "$root" -B "$out/cmake" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELK_WERROR=ON \
  -DBUILD_TESTING="$tests" -DCMAKE_FIND_ROOT_PATH="$prefix" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
  -DSDL2_ttf_DIR="$prefix/lib/cmake/SDL2_ttf" -Dfreetype_DIR="$prefix/lib/cmake/freetype" \
  -DGTest_DIR="$prefix/lib/cmake/GTest" >"$out.configure.log" 2>&1 ||
  { cat "$out.configure.log" >&2; exit 1; }
cmake --build "$out/cmake" -j"$jobs"

version=$(sed -n 's/^project(pelk VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
site=$out/pelk-$version-web
rm -rf "$site" "$site.zip"
mkdir -p "$site"
cp "$out/cmake/page/"* "$site/"
# The same bytes each time from the same files: fixed times, sorted names, no extra fields (and
# the times in UTC, as a zip holds local ones: the same bytes in every time zone).
touch -d 2000-01-01T00:00:00Z "$site" "$site"/*
(cd "$out" && find "pelk-$version-web" | LC_ALL=C sort | TZ=UTC zip -q -X -D "pelk-$version-web.zip" -@)
echo "pelk web: the page is in $site (and $site.zip)"
