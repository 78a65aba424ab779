#!/usr/bin/env bash
# The Windows build of pelk and its suites under Wine, as CI runs them after ./test.sh
# (.ci/run); also the one command that makes the Windows packages here:
#
#   tools/windows/ci.sh
#
# 1. the libraries for Windows (build-deps.sh: built once, then taken from the cache);
# 2. pelk and its unit and headless tests cross-built in build/windows (Release, -Werror);
# 3. those suites run under Wine (ctest, the test programs through wine.sh, in a fresh Wine
#    prefix);
# 4. the portable zip and the installer in build/windows/packages, what their files import
#    from Windows checked against the oldest Windows the game runs on (imports.sh), and every
#    section of those files on a page of its file (alignment.sh);
# 5. the end-to-end cases under Wine, Xvfb and evilwm (tests/windows/e2e.sh), three at a time
#    (they mostly wait on Wine and on the screen), each in a copy of a fresh Wine prefix: the
#    build's own program (a game, the end of the session, Ctrl+C in the console it was started
#    from, the command line, a recorded game, a Windows without a Korean font, one whose Korean
#    face has no bold, a game on a large screen, the command line in a console window's prompt),
#    the zip's folder as a player unpacks it, the installer's copy installed silently and the one
#    its wizard installs, and the installer on Windows older than the game runs on and on the
#    oldest it runs on; meanwhile both packages are made again and compared byte for byte.
# Each step says how long it took; the first failure ends the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/tools/packages.sh"
pelk_install_packages "${PELK_WINDOWS_PACKAGES[@]}" >&2

say() { echo "pelk windows ci: $*" >&2; }
step() {
  local name=$1 t0=$SECONDS
  shift
  say "$name ..."
  "$@"
  say "$name done: $((SECONDS - t0)) s"
}

# PELK_JOBS: how many jobs the builds and the suites run at once (default: every processor).
jobs=${PELK_JOBS:-$(nproc)}
prefix=$("$here/build-deps.sh" -j"$jobs" | tail -n 1)
pelk_use_ccache "$root"
build=$root/build/windows
packages=$build/packages
export PELK_WINDOWS_PREFIX=$prefix
export PELK_WINEPREFIX=$build/wineprefix
work=$(mktemp -d)
export PELK_WINE_TEMPLATE=$work/wineprefix
wine_server=""  # the Wine prefix whose server runs until it is ended (suites)
trap 'rm -rf "$work"; [ -z "$wine_server" ] || WINEPREFIX=$wine_server wineserver -k 2>/dev/null || :' EXIT

# Configured afresh each time, so that a prefix of other libraries replaces the last one in
# every cached path (ccache keeps the rebuild short).
# GCC 12 warns of overlapping copies inside std::string at -O3 where there are none (GCC bug
# 105329); the Linux presets do not build at -O3.
configure() {
  cmake --fresh -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw64.cmake" -DPELK_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DPELK_WERROR=ON -DCMAKE_CXX_FLAGS=-Wno-restrict \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine.sh" >"$work/configure.log" ||
    { cat "$work/configure.log" >&2; return 1; }
}
# One Wine server, with Wine's services, for the whole run. Services that a test program had
# started (the first program, or one after the server had ended between two programs) would
# hold that program's output pipe until the run's end, and CTest would count the program as
# running, and its slot as taken, until then (or end a listing of its cases as too long). The
# programs mostly wait on the server: more run at once than there are processors.
suites() {
  rm -rf "$PELK_WINEPREFIX"
  # made once, before the programs race to make it; a copy of it before any program ran is
  # where each end-to-end case starts from
  # (as Windows 10: Wine 8 makes a Windows 7, where the installer refuses to run)
  { "$here/wine.sh" wineboot -i && "$here/wine.sh" winecfg /v win10; } >/dev/null 2>&1
  WINEPREFIX=$PELK_WINEPREFIX wineserver -w
  cp -a "$PELK_WINEPREFIX" "$PELK_WINE_TEMPLATE"
  WINEPREFIX=$PELK_WINEPREFIX wineserver -p >/dev/null 2>&1 </dev/null
  wine_server=$PELK_WINEPREFIX
  "$here/wine.sh" wineboot >/dev/null 2>&1 </dev/null  # Wine's services, with no pipe of ours
  # Wine's desktop (explorer.exe), which every window needs (SDL makes one for its controllers),
  # is started by the first program that makes a window, inheriting its output, and ends as
  # soon as no program is attached to it; a program started while it ends cannot make a window
  # ("Invalid window handle"). A command prompt waiting on a pipe of ours stays attached for the
  # whole run, and a program with none of our pipes (rundll32, which makes a hidden window)
  # starts the desktop, which then stays.
  mkfifo "$work/desktop-holder"
  "$here/wine.sh" cmd.exe <"$work/desktop-holder" >/dev/null 2>&1 &
  local holder=$! status=0
  exec 8>"$work/desktop-holder"
  "$here/wine.sh" rundll32.exe user32.dll,MessageBeep </dev/null >/dev/null 2>&1
  ctest --test-dir "$build" -j"$((jobs > 6 ? jobs : 6))" --timeout 300 --output-on-failure ||
    status=$?
  exec 8>&-
  WINEPREFIX=$PELK_WINEPREFIX wineserver -k
  wine_server=""
  wait "$holder" || :
  return "$status"
}
# The end-to-end cases (and the packages made again and compared byte for byte, as one more
# case), three at a time: each case has a screen and a Wine prefix of its own. All of them run;
# the step fails if any failed.
e2e_case() {
  case $1 in
    again)
      "$here/package.sh" "$build" "$work/again" >/dev/null
      local f
      for f in "$packages"/*; do
        cmp "$f" "$work/again/${f##*/}" || { say "${f##*/} differs when made again"; return 1; }
      done
      say "the packages made again are the same bytes"
      ;;
    zip) "$root/tests/windows/e2e.sh" --zip "$(echo "$packages"/pelk-*-windows-x64.zip)" play ;;
    installer) "$root/tests/windows/e2e.sh" --installer "$(echo "$packages"/pelk-*-setup.exe)" play ;;
    wizard | old-windows) "$root/tests/windows/e2e.sh" --installer "$(echo "$packages"/pelk-*-setup.exe)" "$1" ;;
    *) "$root/tests/windows/e2e.sh" "$build/pelk.exe" "$1" ;;
  esac
}
e2e() {
  local at_once=3 running=0 failed=0 name
  for name in again play session-end console commandline record no-korean-font no-bold-face \
    large-screen prompt zip installer wizard old-windows; do
    if [ "$running" -ge "$at_once" ]; then
      wait -n || failed=$((failed + 1))
      running=$((running - 1))
    fi
    e2e_case "$name" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  done
  [ "$failed" -eq 0 ] || { say "$failed of the end-to-end cases failed"; return 1; }
}

# What the packaged files import from Windows' own DLLs needs no newer Windows than stated
# (imports.sh); and the check does refuse a function it has no version of, and one too new.
imports() {
  mkdir "$work/imports"
  (cd "$work/imports" && unzip -q "$packages"/pelk-*-windows-x64.zip)
  local folder table=$here/windows-api.txt
  folder=$(echo "$work"/imports/pelk-*)
  "$here/imports.sh" "$folder" >&2
  if "$here/imports.sh" --table <(grep -v SetProcessDpiAwarenessContext "$table") "$folder" \
    >/dev/null || "$here/imports.sh" --table <(sed 's/^10-1703 /10-1709 /' "$table") "$folder" \
    >/dev/null; then
    say "imports.sh passes an undated import or one that needs a newer Windows"
    return 1
  fi
}

# Every section of the packaged files starts on a page of its file (alignment.sh), so that Wine
# maps it from the file; and the check does refuse a DLL as the linker made it.
alignment() {
  "$here/alignment.sh" "$(echo "$work"/imports/pelk-*)"
  mkdir "$work/unaligned"
  cp "$prefix/bin/SDL2.dll" "$work/unaligned/"
  if "$here/alignment.sh" "$work/unaligned" 2>/dev/null; then
    say "alignment.sh passes a DLL whose sections are not on pages of its file"
    return 1
  fi
}

step "configure the Windows build" configure
step "build" cmake --build "$build" -j"$jobs"
step "unit and headless suites under Wine" suites
step "packages" "$here/package.sh" "$build" "$packages"
step "the packaged files' imports from Windows" imports
step "the packaged files' sections on pages of their files" alignment
step "end to end under Wine, and the packages made again" e2e
say "all passed; packages: $(cd "$packages" && ls -l | awk 'NR > 1 {print $NF " (" $5 " bytes)"}' | tr '\n' ' ')"
