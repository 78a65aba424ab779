#!/usr/bin/env bash
# A packager configures with their own build type and flags, and a newer compiler may warn
# where ours does not: such a build must not stop at a warning. Our presets (and so CI) turn
# our own code's warnings into errors.
#   warning_flags_test.sh SOURCE_DIR
set -uo pipefail
SOURCE=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"

# The compile lines of one configuration, for the game's own sources.
flags() {  # BUILD_DIR CMAKE_ARGS...
  local dir=$1
  shift
  cmake -S "$SOURCE" -B "$dir" "$@" >"$dir.log" 2>&1 || { cat "$dir.log"; return 1; }
  python3 - "$dir/compile_commands.json" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if "/game/" in entry["file"] or entry["file"].endswith("main.cpp"):
        print(entry["command"])
PY
}

plain=$(flags "$work/plain" -DCMAKE_BUILD_TYPE=Release)
check "a plain configuration compiles the game's files" grep -q -- ' -Wall ' <<<"$plain"
check "a plain configuration has no -Werror" bash -c '! grep -q -- -Werror <<<"$1"' _ "$plain"
ours=$(flags "$work/ours" -DCMAKE_BUILD_TYPE=Release -DPELK_WERROR=ON)
check "PELK_WERROR=ON compiles with -Werror" grep -q -- ' -Werror' <<<"$ours"
for preset in test asan fuzz; do
  check "the $preset preset sets PELK_WERROR" python3 -c '
import json, sys
presets = {p["name"]: p for p in json.load(open(sys.argv[1]))["configurePresets"]}
sys.exit(presets[sys.argv[2]]["cacheVariables"].get("PELK_WERROR") != "ON")' \
    "$SOURCE/CMakePresets.json" "$preset"
done
summary
