#!/usr/bin/env bash
# Builds the libraries the browser build of pelk links (SDL2, FreeType, SDL2_ttf; GoogleTest for
# the suites run under node) with Debian's emscripten, from Debian's own source packages, static
# and Release, into a prefix outside the clone, and prints that prefix last:
#
#   tools/web/build-deps.sh [-jN] [--print-prefix]
#
# The prefix is ${PELK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelk}/web-KEY, KEY a hash of
# the pinned versions, emscripten's package version and every build option below; a prefix that
# is already complete is used as it is, without network. The sources come through apt as for
# the Windows libraries (tools/debsource.sh). SDL2 and SDL2_ttf are built by tools/web/libs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../packages.sh"
. "$here/../debsource.sh"
. "$here/emenv.sh"

build_options web "$@"

pins=(
  "freetype 2.12.1 freetype"
  "libsdl2 2.26.5 sdl2"
  "libsdl2-ttf 2.20.1 sdl2-ttf"
  "googletest 1.12.1 googletest"
)

opts_freetype=(-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
opts_googletest=(-DINSTALL_GTEST=ON -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=ON)
keyed_packages=(emscripten cmake)

# Configures, builds and installs one CMake project into the prefix with emcmake.
build_cmake() {
  local dir=$1 source=$2
  shift 2
  rm -rf "$work/build/$dir"
  emcmake cmake -S "$source" -B "$work/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$work/build/$dir" -j"$jobs"
  cmake --install "$work/build/$dir"
}

build_sdl() {
  build_cmake sdl2 "$here/libs" -DSDL2_SOURCE="$src/sdl2" -DSDL2_TTF_SOURCE="$src/sdl2-ttf" \
    -DFREETYPE_PREFIX="$prefix/lib/cmake/freetype"
}

pelk_install_packages "${PELK_WEB_PACKAGES[@]}" >&2

key_text() {
  local p
  declare -p pins opts_freetype opts_googletest
  for p in "${keyed_packages[@]}"; do
    echo "package $p $(dpkg-query -W -f='${Version}' "$p")"
  done
  echo "libs $(sha256sum "$here/libs/CMakeLists.txt" | cut -d' ' -f1)"
  declare -f build_cmake build_sdl build_all
}

build_all() {
  step "fetch and unpack the sources" fetch_sources
  step "freetype" build_cmake freetype "$src/freetype" "${opts_freetype[@]}"
  step "sdl2 and sdl2-ttf" build_sdl
  step "googletest" build_cmake googletest "$src/googletest" "${opts_googletest[@]}"
}

build_prefix web "${PELK_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelk}"
