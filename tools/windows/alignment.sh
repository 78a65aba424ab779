#!/usr/bin/env bash
# Checks that every section of the Windows program and of the DLLs shipped with it starts on a
# page of its file, as it does in memory (ci.sh runs it on the zip's folder):
#
#   tools/windows/alignment.sh FOLDER
#
# Every .exe and .dll under FOLDER is read with objdump: its file alignment must be its section
# alignment, and that at least a page (4096 bytes). Wine maps such sections from the file and
# holds only the pages that are used; from a smaller file alignment (the linkers' 512 bytes) it
# reads every image whole into memory of the process's own. Fails naming every file that is not
# aligned so, with its two alignments.
set -euo pipefail
[ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
folder=$(cd "$1" && pwd)
bad=0 files=0
while read -r f; do
  files=$((files + 1))
  read -r section file <<<"$(x86_64-w64-mingw32-objdump -p "$folder/$f" | awk '
    /^SectionAlignment/ { s = $2 } /^FileAlignment/ { f = $2 } END { print s, f }')"
  if [ -z "$section" ] || [ -z "$file" ] || [ $((16#$file)) -ne $((16#$section)) ] ||
    [ $((16#$section)) -lt 4096 ]; then
    echo "alignment.sh: $f: file alignment ${file:-?}, section alignment ${section:-?}" >&2
    bad=$((bad + 1))
  fi
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%P\n' | LC_ALL=C sort)
[ "$files" -gt 0 ] || { echo "alignment.sh: no .exe or .dll in $folder" >&2; exit 1; }
[ "$bad" -eq 0 ] || { echo "alignment.sh: $bad of $files files have sections off a page of the file" >&2; exit 1; }
echo "alignment.sh: the sections of all $files files start on a page of the file" >&2
