#!/usr/bin/env bash
# Golden replays: each script here replayed, its whole output against what is committed beside
# it: NAME.sums holds the hashes of the frames it names, NAME.out every other line (the state
# after each pass and how the game ended). Any change of behaviour shows as a diff.
#
# A frame mismatch leaves the frames the script names as BMPs in $PELK_GOLDEN_OUT (default: a
# folder under /tmp, printed) to look at. With PELK_GOLDEN_UPDATE=1 the files are rewritten
# from what the build now does instead; look at the diff before committing it.
set -uo pipefail
REPLAY=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${PELK_GOLDEN_OUT:-$(mktemp -d /tmp/pelk-golden-XXXXXX)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/../lib/check.sh"

for script in "$here"/*.replay; do
  name=$(basename "$script" .replay)
  "$REPLAY" "$script" >"$work/all" 2>"$work/err"
  check "$name: replays" test $? -eq 0
  check "$name: nothing on stderr" test ! -s "$work/err"
  grep '^checksum ' "$work/all" >"$work/sums"
  grep -v '^checksum ' "$work/all" >"$work/out"
  if [ "${PELK_GOLDEN_UPDATE:-}" = 1 ]; then
    cp "$work/sums" "$here/$name.sums"
    cp "$work/out" "$here/$name.out"
  fi
  check "$name: has its .sums and .out" test -s "$here/$name.sums" -a -s "$here/$name.out"
  check "$name: every pass as before" diff -u "$here/$name.out" "$work/out"
  diff -u "$here/$name.sums" "$work/sums"
  same=$?
  check "$name: frames match" test "$same" -eq 0
  if [ "$same" -ne 0 ]; then
    # Dump every checkpoint of this script for a look.
    sed -E "s#^checksum (.*)#checksum \1\ndump $out/\1.bmp#" "$script" | "$REPLAY" >/dev/null
    echo "frames of $name written to $out"
  fi
done
[ -z "${PELK_GOLDEN_OUT:-}" ] && rmdir "$out" 2>/dev/null
true
summary
