#!/usr/bin/env bash
# Builds the libraries the Windows build of pelk links (SDL2, FreeType, HarfBuzz, SDL2_ttf, Qt 6
# Core/Gui/Widgets/Test, xxHash's header; GoogleTest and Google Benchmark for the tests) for
# 64-bit Windows from Debian's own source packages, shared and Release, into a prefix outside
# the clone, with the MinGW runtime DLLs in its bin/, and prints that prefix last:
#
#   tools/windows/build-deps.sh [-jN] [--print-prefix]
#
# The prefix is ${PELK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelk}/windows-KEY, KEY a
# hash of the pinned versions, the compilers' and host Qt tools' package versions and every
# build option below; a prefix that is already complete is used as it is, without network.
# The sources come through apt with a private sources folder (one deb-src entry made from this
# machine's own apt configuration), so the system's apt setup is never touched; apt checks the
# signed Release file and every file's checksum, dpkg-source applies Debian's patches.
# Each step's output goes to a log file; only the step, every half minute its time so far and
# how far its build has come, its time, and on failure its whole log are printed.
# --print-prefix prints the prefix without building anything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../packages.sh"
. "$here/../debsource.sh"

build_options windows "$@"

# Debian source package, the upstream version it must have, the folder name of the build.
# Any other version is refused.
pins=(
  "freetype 2.12.1 freetype"
  "harfbuzz 6.0.0 harfbuzz"
  "libsdl2 2.26.5 sdl2"
  "libsdl2-ttf 2.20.1 sdl2-ttf"
  "qt6-base 6.4.2 qtbase"
  "xxhash 0.8.1 xxhash"
  "googletest 1.12.1 googletest"
  "benchmark 1.7.1 benchmark"
)

# The build options of each package (besides shared, Release, the toolchain and the prefix).
opts_freetype=(-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON)
opts_harfbuzz=(-DHB_HAVE_FREETYPE=ON -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF
  -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF -DHB_BUILD_TESTS=OFF)
opts_sdl2=(-DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_INSTALL=OFF)
opts_sdl2_ttf=(-DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF)
# Qt: Core, Gui, Widgets and Test only. Direct2D stays on (the DirectWrite font database of
# the Windows platform plugin is built only with it), but not its own platform plugin; Debian's
# source has no tablet support for Windows; the host's Qt tools (the same version, QT_HOST_PATH
# in the toolchain file) run moc, rcc and uic. Qt shapes text with the HarfBuzz built above.
# Without the parts the program does not use (qt_off), Qt builds in about half the time; the
# Windows style needs the tree and table views and the input dialog, and Qt Widgets' own
# compatibility code the main window and the tool bar, so those stay.
qt_off=(direct2d1_1 freetype textodfwriter textmarkdownreader textmarkdownwriter pdf movie
  systemtrayicon undocommand undostack undogroup filesystemmodel gif whatsthis
  transposeproxymodel concatenatetablesproxymodel jalalicalendar islamiccivilcalendar
  hijricalendar sharedmemory systemsemaphore
  graphicsview graphicseffect mdiarea calendarwidget datetimeedit dockwidget toolbox wizard
  undoview columnview treewidget tablewidget listwidget fontcombobox colordialog filedialog
  fontdialog progressdialog errormessage splashscreen lcdnumber dial keysequenceedit
  syntaxhighlighter textbrowser datawidgetmapper fscompleter commandlinkbutton statusbar splitter
  scroller)
qt_off=("${qt_off[@]/#/-DFEATURE_}")
opts_qtbase=(-DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF -DFEATURE_fontconfig=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=ON -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF
  "${qt_off[@]/%/=OFF}")
opts_googletest=(-DINSTALL_GTEST=ON -DBUILD_GMOCK=ON)
opts_benchmark=(-DGIT_VERSION=1.7.1 -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_WERROR=OFF
  -DBENCHMARK_INSTALL_DOCS=OFF)

# The MinGW runtime DLLs every program and library of the prefix needs, copied into its bin/.
runtime_dlls=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
  /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)

# Installed Debian packages whose version goes into the key.
keyed_packages=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 qt6-base-dev-tools qt6-base-dev cmake)

# --- the steps -------------------------------------------------------------------------------

build_cmake() {
  local dir=$1
  shift
  rm -rf "$work/build/$dir"
  cmake -S "$src/$dir" -B "$work/build/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw64.cmake" -DPELK_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=ON "$@"
  cmake --build "$work/build/$dir" -j"$jobs"
  cmake --install "$work/build/$dir"
}

# xxHash is used header only (inlined).
install_xxhash() {
  install -d "$prefix/include"
  install -m 644 "$src/xxhash/xxhash.h" "$src/xxhash/xxh3.h" "$prefix/include/"
}

# Debian ships them with their debugging sections (19 MB in libstdc++-6.dll alone).
install_runtime() {
  local dll
  for dll in "${runtime_dlls[@]}"; do
    x86_64-w64-mingw32-strip --strip-debug -o "$prefix/bin/${dll##*/}" "$dll"
    chmod 644 "$prefix/bin/${dll##*/}"
  done
}


pelk_install_packages "${PELK_WINDOWS_PACKAGES[@]}" >&2
# Qt's own tools come from the build machine and must be of the version built for Windows.
host_qt=$(upstream_of "$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)")
for pin in "${pins[@]}"; do
  read -r name want dir <<<"$pin"
  [ "$name" != qt6-base ] || [ "$host_qt" = "$want" ] ||
    die "the build machine's Qt tools are $host_qt, the Windows Qt is pinned at $want"
done

key_text() {
  local p
  declare -p pins opts_freetype opts_harfbuzz opts_sdl2 opts_sdl2_ttf opts_qtbase opts_googletest \
    opts_benchmark runtime_dlls
  for p in "${keyed_packages[@]}"; do
    echo "package $p $(dpkg-query -W -f='${Version}' "$p")"
  done
  echo "toolchain $(sha256sum "$here/mingw64.cmake" | cut -d' ' -f1)"
  # How the packages are built: the steps' code, without comments.
  declare -f build_cmake install_xxhash install_runtime build_all
}

build_all() {
  step "fetch and unpack the sources" fetch_sources
  step "freetype" build_cmake freetype "${opts_freetype[@]}"
  step "harfbuzz" build_cmake harfbuzz "${opts_harfbuzz[@]}"
  step "sdl2" build_cmake sdl2 "${opts_sdl2[@]}"
  step "sdl2-ttf" build_cmake sdl2-ttf "${opts_sdl2_ttf[@]}"
  step "qtbase" build_cmake qtbase "${opts_qtbase[@]}"
  step "xxhash" install_xxhash
  step "googletest" build_cmake googletest "${opts_googletest[@]}"
  step "benchmark" build_cmake benchmark "${opts_benchmark[@]}"
  step "runtime DLLs" install_runtime
}

build_prefix windows "${PELK_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelk}"
