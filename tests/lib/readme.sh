# shellcheck shell=bash
# The examples of the README's "Recording a game" as they are printed there, for a test to hold
# the program's output to them.
#
#   readme_output README COMMAND   the lines the README prints under "$ COMMAND", in shape
#   shape                          a filter: numbers as N, hashes as HASH
shape() { sed -E 's/[0-9a-f]{16}/HASH/g; s/[0-9]+(\.[0-9]+)?/N/g'; }
readme_output() {
  sed -n '/^## Recording a game$/,/^## /p' "$1" |
    awk -v cmd="\$ $2" '/^```$/ { if (++fence == 2) exit; next }
      fence == 1 && $0 == cmd { on = 1; next } /^\$ / { on = 0 } fence == 1 && on' | shape
}
