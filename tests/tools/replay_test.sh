#!/usr/bin/env bash
# pelk-replay as a command: its output lines, its dumps and its refusals.
set -uo pipefail
REPLAY=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"

cat >"$work/game.txt" <<'SCRIPT'
# five push-ups of 10 with the clock stopped, then the menu button
settings 0 10
pass keys 205
pass keys 203
pass 4 keys 205
move 7.5 0
pass keys 203
dump frame.bmp
press 1 560 430
pass
pass 100
SCRIPT
(cd "$work" && "$REPLAY" game.txt >out.txt 2>err.txt)
check "exit status 0" test $? -eq 0
check "one line per pass, then relaunch" test "$(wc -l <"$work/out.txt")" -eq 9
check "first pass" grep -qx 'pass=1 pushcount=0 timecount=0 pose=1 movestep=10 spritex=10 spritey=10 endframes=0 pulse=250 pulsefalling=1 mousex=320 mousey=240 presented=1' "$work/out.txt"
check "push-up counted in pass 2" grep -q '^pass=2 pushcount=10 .* pose=2 ' "$work/out.txt"
check "held Right adds nothing" grep -q '^pass=6 pushcount=10 ' "$work/out.txt"
check "second push-up and the move (y 0 is row 1, 7.5 rounds to 8)" \
  grep -q '^pass=7 pushcount=20 .* mousex=8 mousey=1 presented=1$' "$work/out.txt"
check "relaunch in the yield of pass 8, before its flip" \
  grep -q '^pass=8 .* presented=0$' "$work/out.txt"
check "relaunch line" test "$(tail -n1 "$work/out.txt")" = "relaunch pass=8"
check "dump is a 640x480 24-bit BMP" \
  test "$(od -An -tu4 -j18 -N8 "$work/frame.bmp" | tr -s ' ')" = " 640 480"
check "nothing on stderr" test ! -s "$work/err.txt"

printf 'pass 2\n' | "$REPLAY" >"$work/short.txt"
check "a script that runs out" test "$(tail -n1 "$work/short.txt")" = "end pass=2"
printf 'pass keys 1\npass\n' | "$REPLAY" >"$work/esc.txt"
check "Escape quits in its pass" test "$(tail -n1 "$work/esc.txt")" = "quit pass=1"

printf 'settings 0.1 abc\n' | "$REPLAY" >/dev/null 2>"$work/refused.txt"
check "refused setting exits 2" test "${PIPESTATUS[1]}" -eq 2
check "refused setting is named" grep -q '^refused: .*abc' "$work/refused.txt"
printf 'pass\n\npass 2 keys 300\n' | "$REPLAY" >/dev/null 2>"$work/bad.txt"
check "bad line exits 2" test "${PIPESTATUS[1]}" -eq 2
check "bad line is named by number" grep -q 'line 3' "$work/bad.txt"

summary
