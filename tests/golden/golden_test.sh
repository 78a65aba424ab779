#!/usr/bin/env bash
# Golden frames: each script here replayed, the hashes of its frames against its .sums file.
# A mismatch leaves the frames it names as BMPs in $PELK_GOLDEN_OUT (default: a folder under
# /tmp, printed) to look at.
set -uo pipefail
REPLAY=$1
here=$(cd "$(dirname "$0")" && pwd)
out=${PELK_GOLDEN_OUT:-$(mktemp -d /tmp/pelk-golden-XXXXXX)}
. "$here/../lib/check.sh"

for script in "$here"/*.replay; do
  name=$(basename "$script" .replay)
  got=$("$REPLAY" "$script" | grep '^checksum ')
  check "$name: replays" test "${PIPESTATUS[0]}" -eq 0
  check "$name: has its .sums" test -s "$here/$name.sums"
  diff "$here/$name.sums" <(printf '%s\n' "$got")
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
