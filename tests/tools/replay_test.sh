#!/usr/bin/env bash
# pelk-replay as a command: its output lines, its dumps and its refusals, its command line,
# what it prints of hostile text, and the memory a long script takes.
set -uo pipefail
REPLAY=$1
README=$2
VERSION=$3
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
check "refused setting is named" grep -qx 'pelk-replay: line 1: "abc" is not a number' "$work/refused.txt"
printf 'pass\n\npass 2 keys 300\n' | "$REPLAY" >/dev/null 2>"$work/bad.txt"
check "bad line exits 2" test "${PIPESTATUS[1]}" -eq 2
check "bad line is named by number" grep -q 'line 3' "$work/bad.txt"


# The command line.
for opt in --help -h; do
  "$REPLAY" $opt >"$work/help.txt" 2>"$work/help-err.txt" </dev/null
  check "$opt exits 0" test $? -eq 0
  check "$opt prints the usage" grep -q '^Usage: pelk-replay \[SCRIPT\]$' "$work/help.txt"
  check "$opt: nothing on stderr" test ! -s "$work/help-err.txt"
done
for command in settings pass move press dump checksum; do
  check "--help names the $command command" grep -q "^  $command\b" "$work/help.txt"
done
for opt in --version -v; do
  check "$opt prints the version" test "$("$REPLAY" $opt </dev/null)" = "pelk-replay $VERSION"
done
"$REPLAY" --frobnicate >"$work/opt.txt" 2>"$work/opt-err.txt" </dev/null
check "an unknown option exits 2" test $? -eq 2
check "an unknown option is named on one line" \
  test "$(cat "$work/opt-err.txt")" = "pelk-replay: unknown option --frobnicate (pelk-replay --help lists the options)"
check "an unknown option prints nothing else" test ! -s "$work/opt.txt"
"$REPLAY" -x 2>"$work/opt-err.txt" </dev/null
check "an unknown short option exits 2" test $? -eq 2
check "an unknown short option is named" grep -q '^pelk-replay: unknown option -x ' "$work/opt-err.txt"
"$REPLAY" a b 2>"$work/opt-err.txt" </dev/null
check "two scripts exit 2" test $? -eq 2
check "two scripts are refused" grep -q '^pelk-replay: one script at most ' "$work/opt-err.txt"

# Hostile text: what a script or the command line holds reaches the terminal escaped (\xHH for
# a byte that is not printable UTF-8, \\ for a backslash). Each row: what it is | the script,
# as printf %b reads it | the stream (out or err) | the line that must be there (a checksum
# line without its hash).
while IFS='|' read -r what script stream want; do
  printf '%b' "$script" | (cd "$work" && "$REPLAY" >hostile.out 2>hostile.err)
  sed -E 's/^(checksum .*) [0-9a-f]{16}$/\1/' "$work/hostile.$stream" >"$work/hostile.lines"
  check "$what" grep -aFxq -- "$want" "$work/hostile.lines"
  check "$what: no control byte out" \
    sh -c '! cat "$1/hostile.out" "$1/hostile.err" | LC_ALL=C grep -aq "[[:cntrl:]]"' - "$work"
  check "$what: valid UTF-8 out" \
    sh -c 'cat "$1/hostile.out" "$1/hostile.err" | iconv -f UTF-8 -t UTF-8 >/dev/null' - "$work"
done <<'TABLE'
an OSC title in a checksum name|pass\nchecksum \033]0;owned\007|out|checksum \x1b]0;owned\x07
a CSI in a line that cannot be read|bogus \033[2J|err|pelk-replay: line 1: cannot read "bogus \x1b[2J"
C1 CSI, a lone 0x9b, NUL, tab and CR|x\xc2\x9b\x9b\0\t\r|err|pelk-replay: line 1: cannot read "x\xc2\x9b\x9b\x00\x09\x0d"
DEL|bogus\177|err|pelk-replay: line 1: cannot read "bogus\x7f"
Korean and accents as they are|pass\nchecksum 한글-café-°|out|checksum 한글-café-°
a backslash doubled|pass\nchecksum a\\x1b|out|checksum a\\x1b
bidirectional override and zero width|pass\nchecksum a\xe2\x80\xaeb\xe2\x80\x8b|out|checksum a\xe2\x80\xaeb\xe2\x80\x8b
bytes that are not UTF-8|pass\nchecksum \xc0\xaf\xed\xa0\x80\xed\x95|out|checksum \xc0\xaf\xed\xa0\x80\xed\x95
a setting that is not a number|settings 0.1 \033[31m|err|pelk-replay: line 1: "\x1b[31m" is not a number
a command after the game ended|pass keys 1\ndump \033]52;c;aGk=\007|err|pelk-replay: line 2: "dump \x1b]52;c;aGk=\x07" comes after the game ended (quit in pass 1)
a checksum before any frame|checksum \033[5m|err|pelk-replay: no frame presented yet for checksum \x1b[5m
a dump that cannot be written|pass\ndump /nonexistent/\033[1m.bmp|err|pelk-replay: cannot dump a frame to /nonexistent/\x1b[1m.bmp
DOS line ends are blanks|pass\r\nchecksum crlf\r\n|out|checksum crlf
TABLE
"$REPLAY" "$work/"$'\e[2Jnone' 2>"$work/open-err.txt"
check "a file name is escaped" grep -aFxq "pelk-replay: cannot open $work/\x1b[2Jnone: No such file or directory" \
  "$work/open-err.txt"
"$REPLAY" --$'\e[2J' 2>"$work/opt-err.txt"
check "an option is escaped" grep -aFq 'pelk-replay: unknown option --\x1b[2J ' "$work/opt-err.txt"
{ echo pass; head -c 5000 /dev/zero | tr '\0' x; echo; } | "$REPLAY" >/dev/null 2>"$work/long-err.txt"
check "a line too long is refused" grep -qx 'pelk-replay: line 2: longer than 4096 bytes' "$work/long-err.txt"

# The script is played as it is read: a million lines take the memory of three. Peak resident
# memory of each run (getrusage); keeping the lines took about 180 bytes each. With ASan, freed
# memory waits in a quarantine, which is made small here so that it does not count.
peak_kb() {
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1 python3 -c '
import resource, subprocess, sys
status = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss if status == 0 else -1)' "$@"
}
short=$(printf 'pass 0\n# a comment\npass 2\n' | peak_kb "$REPLAY")
long=$({ yes 'pass 0' | head -n 1000000; printf '# a comment\npass 2\n'; } | peak_kb "$REPLAY")
echo "peak resident memory: $short KiB for 3 lines, $long KiB for 1000002 lines"
check "a short script plays" test "$short" -gt 0
check "a long script plays" test "$long" -gt 0
check "a long script takes no more memory than a short one (within 32 MiB)" \
  test "$long" -lt $((short + 32768))

summary
