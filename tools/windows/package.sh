#!/usr/bin/env bash
# Makes the Windows packages of pelk from a Windows build (see ci.sh):
#
#   tools/windows/package.sh BUILD_DIR OUT_DIR
#
# OUT_DIR/pelk-VERSION-windows-x64.zip: the portable folder pelk-VERSION\ with pelk.exe, the
#   DLLs and Qt plugins it loads (and nothing else of the libraries' prefix), its pictures in
#   gamedata\, qt.conf (Qt looks for its plugins beside the program, and only there) and a
#   short read-me;
# OUT_DIR/pelk-VERSION-setup.exe: the installer of the same files (NSIS, pelk.nsi), for one user
#   and without administrator rights.
# The same build gives the same bytes: every file's time is SOURCE_DATE_EPOCH (by default the
# time of the last commit), files go into both packages in one sorted order, and the zip's
# entries carry no extra fields and UTC times.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR OUT_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
prefix=${PELK_WINDOWS_PREFIX:-$("$here/build-deps.sh" --print-prefix)}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# (strip, like the linker, writes it into a program's header instead of the time of day)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
epoch=$SOURCE_DATE_EPOCH
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
name=pelk-$version
dir=$stage/$name
mkdir -p "$dir"

# The program, its Qt plugins (the Windows platform, the native widget style, the launcher's
# JPEG pictures and its icon), and every DLL they need that the libraries' prefix holds, and
# theirs in turn; the system's own DLLs are Windows'. All of them without their symbols and
# debugging sections, which a player has no use for, and with each section starting on a page
# of the file, as it does in memory: Wine then maps the sections from the file and holds only
# the pages that are used, where from the linkers' 512-byte alignment it reads every byte of
# every image into memory of the game's own.
ship() { x86_64-w64-mingw32-objcopy --strip-unneeded --file-alignment 4096 "$1" "$2"; }
ship "$build/pelk.exe" "$dir/pelk.exe"
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll
  imageformats/qico.dll)
queue=("$dir/pelk.exe")
for p in "${plugins[@]}"; do
  mkdir -p "$(dirname "$dir/$p")"
  ship "$prefix/plugins/$p" "$dir/$p"
  queue+=("$dir/$p")
done
declare -A shipped
while [ ${#queue[@]} -gt 0 ]; do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    found=$(find "$prefix/bin" -maxdepth 1 -iname "$dll" -print -quit)
    [ -n "$found" ] && [ -z "${shipped[${found##*/}]:-}" ] || continue
    shipped[${found##*/}]=1
    ship "$found" "$dir/${found##*/}"
    queue+=("$dir/${found##*/}")
  done
done
mkdir -p "$dir/gamedata"
cp -r "$root/gamedata/images" "$dir/gamedata/"
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$dir/qt.conf"
sed "s/@VERSION@/$version/; s/\$/\r/" "$here/README-windows.txt" >"$dir/README.txt"
find "$dir" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$dir" -exec touch -h -d "@$epoch" {} +

# The zip, made while the installer is.
files=$(cd "$stage" && find "$name" -type f | LC_ALL=C sort)
zip=$out/$name-windows-x64.zip
rm -f "$zip"
(cd "$stage" && TZ=UTC zip -X -D -q -9 "$zip" -@ <<<"$files") &
zipping=$!

# The installer: its file list in the same order, and its uninstaller's.
{
  echo '!macro INSTALL_FILES'
  last=-  # no folder yet: the first file, in $INSTDIR itself too, gets its SetOutPath
  while read -r f; do
    sub=$(dirname "${f#"$name"/}")
    [ "$sub" = . ] && sub="" || sub="\\${sub//\//\\}"
    [ "$sub" = "$last" ] || echo "  SetOutPath \"\$INSTDIR$sub\""
    last=$sub
    echo "  File \"$stage/$f\""
  done <<<"$files"
  echo '!macroend'
  echo '!macro UNINSTALL_FILES'
  while read -r f; do
    rel=${f#"$name"/}
    echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""
  done <<<"$files"
  (cd "$dir" && find . -mindepth 1 -type d | LC_ALL=C sort -r) | while read -r d; do
    d=${d#./}
    echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""
  done
  echo '!macroend'
} >"$stage/files.nsh"
setup=$out/$name-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" \
  -DICON="$root/assets/icons/pelk.ico" -DFILES="$stage/files.nsh" -DOUTFILE="$setup" \
  "$here/pelk.nsi"
wait "$zipping"
touch -d "@$epoch" "$zip" "$setup"
ls -l "$zip" "$setup"
