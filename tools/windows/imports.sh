#!/usr/bin/env bash
# Checks that the Windows program and the DLLs shipped with it need no newer Windows than the
# oldest the game runs on, Windows 10 version 1703 (ci.sh runs it on the zip's folder):
#
#   tools/windows/imports.sh [--table FILE] FOLDER
#
# Every .exe and .dll under FOLDER is read with objdump. Each function one of them imports from a
# DLL that FOLDER does not hold (one of Windows' own) must be in the table (windows-api.txt, or
# FILE) with the version it came with, and that version must be no newer than the oldest. Says
# which functions need the newest Windows of them all; fails naming every import that the table
# does not know or that needs a newer Windows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
table=$here/windows-api.txt
if [ "${1:-}" = --table ]; then
  table=$2
  shift 2
fi
[ $# -eq 1 ] && [ -d "$1" ] || { echo "usage: $0 [--table FILE] FOLDER" >&2; exit 2; }
folder=$(cd "$1" && pwd)
oldest=10-1703
# The versions in their order.
versions="xp vista 7 8 8.1 10-1507 10-1511 10-1607 10-1703 10-1709 10-1803 10-1809 10-1903"

# "FILE DLL FUNCTION" for every import of every file, FILE relative to FOLDER, DLL in lower case.
imports() {
  local f
  find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -printf '%P\n' | LC_ALL=C sort |
    while read -r f; do
      x86_64-w64-mingw32-objdump -p "$folder/$f" | awk -v file="$f" '
        /^The / { dll = "" }
        /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
        /^\t[0-9a-f]+\t/ && dll != "" { print file, dll, $NF }'
    done
}
# The DLLs FOLDER holds, in lower case, one a line.
shipped() { find "$folder" -type f -iname '*.dll' -printf '%f\n' | tr '[:upper:]' '[:lower:]'; }

imports | awk -v versions="$versions" -v oldest="$oldest" -v table="$table" '
  BEGIN {
    n = split(versions, v, " ")
    for (i = 1; i <= n; i++) rank[v[i]] = i
    while ((getline line < table) > 0) {
      if (line ~ /^#/ || line ~ /^[[:space:]]*$/) continue
      k = split(line, w, " ")
      first = 1
      if (line !~ /^[[:space:]]/) {
        version = w[1]; dll = tolower(w[2]); first = 3
        if (!(version in rank)) { print "imports: " table ": no such version: " version; bad++ }
      }
      for (i = first; i <= k; i++) dated[dll, w[i]] = version
    }
    if (!(oldest in rank)) { print "imports: no such version: " oldest; exit 1 }
  }
  FILENAME != "-" { own[$1] = 1; next }
  {
    file = $1; dll = $2; fn = $3
    if (dll in own) next
    system_imports++
    if (!((dll, fn) in dated)) {
      print "imports: " file " imports " dll "!" fn ", which " table " does not date"
      bad++
      next
    }
    version = dated[dll, fn]
    if (rank[version] > rank[oldest]) {
      print "imports: " file " imports " dll "!" fn ", which needs Windows " version \
        ", newer than " oldest
      bad++
    }
    if (rank[version] > newest) { newest = rank[version]; needs = "" }
    if (rank[version] == newest && index(needs, dll "!" fn) == 0) needs = needs " " dll "!" fn
  }
  END {
    if (bad) { print "imports: " bad " imports refused"; exit 1 }
    printf "imports: %d imports from Windows'"'"' DLLs, the newest of Windows %s:%s\n",
      system_imports, v[newest], needs
  }' <(shipped) -
