#!/usr/bin/env bash
# Runs a test program on its own Xvfb screen with the window manager, set up as the end-to-end
# cases set theirs up (E2E_SIZE chooses the screen's size).
#
#   with-x.sh PROGRAM [ARGUMENT...]
set -uo pipefail
. "$(dirname "$0")/lib.sh" "$1" "$(basename "$1")"
start_x
"$@"
