#!/usr/bin/env bash
# pelk-replay as a command: its output lines, its dumps and its refusals.
set -uo pipefail
REPLAY=$1
README=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"

cat >"$work/game.txt" <<'SCRIPT'
# five push-ups of 10 with the clock stopped, then the menu button
settings 0 10   # trailing comments are allowed
pass keys 205
pass keys 203#not a comment, so this would be refused
SCRIPT
"$REPLAY" "$work/game.txt" >/dev/null 2>"$work/hash.txt"
check "a # inside a word is no comment" grep -q 'line 4' "$work/hash.txt"

cat >"$work/game.txt" <<'SCRIPT'
# five push-ups of 10 with the clock stopped, then the menu button
settings 0 10   # trailing comments are allowed
pass keys 205
pass keys 203	# after a tab too
pass 4 keys 205
move 7.5 0
pass keys 203
dump frame.bmp
press 1 560 430
pass 100        # ends in its first pass; the rest of a pass command is not needed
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

# A command after the game has ended cannot run: an error, after the lines of the passes.
printf 'press 1 560 430\npass\ndump late.bmp\n' | (cd "$work" && "$REPLAY" >late.txt 2>late-err.txt)
check "command after a relaunch exits 2" test "${PIPESTATUS[1]}" -eq 2
check "the passes are still printed" test "$(tail -n1 "$work/late.txt")" = "relaunch pass=1"
check "the late command is named" grep -q '^pelk-replay: line 3: "dump late.bmp" comes after the game ended' "$work/late-err.txt"
check "nothing dumped" test ! -e "$work/late.bmp"
printf 'pass keys 1\npass\n' | "$REPLAY" >/dev/null 2>"$work/quit-err.txt"
check "command after Escape exits 2" test "${PIPESTATUS[1]}" -eq 2

# The README's example, exactly as printed there.
sed -n '/^## Replaying a game$/,/^## /p' "$README" | sed -n '/^```$/,/^```$/p' | sed '1d;$d' >"$work/readme.txt"
check "README has a replay example" test -s "$work/readme.txt"
mkdir "$work/readme"
(cd "$work/readme" && "$REPLAY" ../readme.txt >out.txt 2>err.txt)
check "README example exits 0" test $? -eq 0
check "README example writes its frame" \
  test "$(od -An -tu4 -j18 -N8 "$work/readme/frame.bmp" 2>/dev/null | tr -s ' ')" = " 640 480"
check "README example counts its push-up" grep -q '^pass=5 pushcount=10 ' "$work/readme/out.txt"
check "README example ends as it says" test "$(tail -n1 "$work/readme/out.txt")" = "relaunch pass=7"
check "README example: nothing on stderr" test ! -s "$work/readme/err.txt"

printf 'pass 2\n' | "$REPLAY" >"$work/short.txt"
check "a script that runs out" test "$(tail -n1 "$work/short.txt")" = "end pass=2"
printf 'pass keys 1\n' | "$REPLAY" >"$work/esc.txt"
check "Escape quits in its pass" test "$(tail -n1 "$work/esc.txt")" = "quit pass=1"

printf 'settings 0.1 abc\n' | "$REPLAY" >/dev/null 2>"$work/refused.txt"
check "refused setting exits 2" test "${PIPESTATUS[1]}" -eq 2
check "refused setting is named" grep -q '^refused: .*abc' "$work/refused.txt"
printf 'pass\n\npass 2 keys 300\n' | "$REPLAY" >/dev/null 2>"$work/bad.txt"
check "bad line exits 2" test "${PIPESTATUS[1]}" -eq 2
check "bad line is named by number" grep -q 'line 3' "$work/bad.txt"

summary
