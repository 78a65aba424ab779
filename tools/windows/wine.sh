#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, as the tests and the packaging scripts do:
#
#   tools/windows/wine.sh PROGRAM.exe [ARGUMENT...]
#
# in the Wine prefix PELK_WINEPREFIX (made on first use, as Windows 10, the oldest the game runs
# on and installs on; default: a folder beside this machine's cache of the Windows libraries), with the DLLs of the libraries' prefix (PELK_WINDOWS_PREFIX,
# see build-deps.sh) on Wine's search path unless PELK_WINE_PREFIX_DLLS=0 (a packaged copy must
# run with its own alone), without Wine's Mono and Gecko prompts, without Wine's own messages and
# without its menu entries and icons in the home folder of the machine's user (a Start menu entry
# stays in the prefix). Its exit status is the program's. Also the CMake cross-compiling emulator
# of the Windows build (ci.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
: "${PELK_WINDOWS_PREFIX:=$("$here/build-deps.sh" --print-prefix)}"
export WINEPREFIX=${PELK_WINEPREFIX:-$PELK_WINDOWS_PREFIX.wine}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine writes file names in the character set of the locale; with none (./test.sh unsets it:
# ASCII) it cannot make a file or a folder whose name is not ASCII. UTF-8 then.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
if [ "${PELK_WINE_PREFIX_DLLS:-1}" != 0 ]; then
  export WINEPATH="$PELK_WINDOWS_PREFIX/bin"
fi
# Wine keeps the host's QT_* variables from Windows programs, and hands on WINEQT_* as QT_*.
for name in $(compgen -e); do
  case $name in QT_*) export "WINE$name=${!name}" ;; esac
done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i && wine winecfg /v win10; } >/dev/null 2>&1
  ) 9>"$WINEPREFIX.lock"
fi
# A 64-bit Wine without its preloader (Debian's has none) now and then finds the place of
# Windows' shared data taken by the process's random layout, and the program never starts
# ("failed to map the shared user data"): without that randomness where the system allows it.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R wine "$@"
fi
exec wine "$@"
