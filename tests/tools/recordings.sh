#!/usr/bin/env bash
# Hostile recordings: each is refused with its message and status 2 by pelk --play, pelk
# --timedemo and pelk-replay --verify alike, before any game starts (pelk runs with no display
# here: a recording it took would end in "cannot open a display", status 1), with nothing of the
# file reaching the terminal unescaped. A recording made by the real program (menu.rec: push-ups,
# Left Ctrl, pointer moves, a click on MENU) is the control and the stuff of most cases.
#
#   recordings.sh PELK PELK_REPLAY MENU_REC README
set -uo pipefail
PELK=$1
REPLAY=$2
GOOD=$3
README=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"
. "$(dirname "$0")/../lib/readme.sh"

nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# The control: it verifies, and pelk reads it whole and goes on to open a display.
"$REPLAY" --verify "$GOOD" >"$work/out" 2>"$work/err"
check "the real recording verifies" test $? -eq 0
check "its verdict" grep -q "^$GOOD: the replay agrees: 173 passes, relaunch, the last frame (pass 172) [0-9a-f]\{16\}$" "$work/out"
# As the README's "Recording a game" shows it.
cp "$GOOD" "$work/game.rec"
check "pelk-replay --verify prints what the README shows" test \
  "$(cd "$work" && "$REPLAY" --verify game.rec | shape)" = \
  "$(readme_output "$README" "pelk-replay --verify game.rec")"
nodisplay "$PELK" --play "$GOOD" >"$work/out" 2>"$work/err"
check "pelk --play reads it whole, then wants a display" test $? -eq 1
check "and says so" grep -q '^pelk: cannot open a display' "$work/err"

# what ^ how the file is made from the real recording ($GOOD) ^ the message after "FILE: "
# (a trailing * matches any rest of it)
while IFS='^' read -r what make message; do
  file=$work/hostile.rec
  eval "$make" >"$file"
  for run in "$PELK --play" "$PELK --timedemo" "$REPLAY --verify"; do
    read -r program option <<<"$run"
    nodisplay "$program" "$option" "$file" >"$work/out" 2>"$work/err"
    status=$?
    name=$(basename "$program")
    check "$what: $name $option exits 2" test "$status" -eq 2
    check "$what: $name $option prints nothing on stdout" test ! -s "$work/out"
    check "$what: $name $option says it in one line" test "$(wc -l <"$work/err")" -eq 1
    got=$(head -n1 "$work/err")
    want="$name: $file: $message"
    if [[ "$want" == *'*' ]]; then
      check "$what: $name $option: $message" test "${got:0:${#want}-1}" = "${want%'*'}"
    else
      check "$what: $name $option: $message" test "$got" = "$want"
    fi
    check "$what: $name $option: no control byte out" \
      sh -c '! LC_ALL=C grep -aq "[[:cntrl:]]" "$1"' - "$work/err"
  done
done <<'TABLE'
truncated before its end^head -n 59 "$GOOD"^line 59: the recording stops here, without its end ("passes", "end", "state", "frame"): it is not whole
truncated in a line^head -n 3 "$GOOD"; sed -n 4p "$GOOD" | head -c 40^line 4: cannot read "state pass=1 pushcount=0 timecount=0 pos"
truncated in its end^head -n 61 "$GOOD"^line 61: the recording stops here, without the final state ("state pass=N ..."): it is not whole
truncated in its last line^head -c -10 "$GOOD"^line 63: cannot read "frame 172 45b7be5"
garbage^printf 'Dear pelk,\nplease play this game.\n'^line 1: cannot read "Dear pelk,"
a replay script^cat "$(dirname "$GOOD")/../golden/clear.replay"^line 2: not a recording (a recording begins with "recording 1")
empty^:^line 1: not a recording (a recording begins with "recording 1")
from a newer pelk^sed '1s/.*/recording 2/' "$GOOD"^line 1: a recording of format 2, from a newer pelk (this one reads format 1)
a format past 64 bits^sed '1s/.*/recording 123456789012345678901234567890/' "$GOOD"^line 1: a recording of format 9223372036854775807, from a newer pelk (this one reads format 1)
a setting that is not a number^sed '2s/.*/settings 0 ten/' "$GOOD"^line 2: "ten" is not a number
a setting with a decimal comma^sed '2s/.*/settings 0,1 10/' "$GOOD"^line 2: "0,1" is not a number
a setting of infinity^sed '2s/.*/settings 0 1e999/' "$GOOD"^line 2: "1e999" is not a number
no settings^sed '2d' "$GOOD"^line 2: the settings ("settings TIME COUNT") must come right after "recording 1"
a huge pass count^sed '6s/.*/pass 100000001/' "$GOOD"^line 6: cannot read "pass 100000001"
passes past 64 bits^sed '60s/.*/passes 99999999999999999999/' "$GOOD"^line 60: cannot read "passes 99999999999999999999"
passes that do not add up^sed '60s/.*/passes 1000000000000/' "$GOOD"^line 60: passes 1000000000000, but the recording holds 173
more passes than a recording holds^printf 'recording 1\nsettings 0 1\n'; yes 'pass 100000000' | head -n 10001^line 3: more than 5184000 passes (24 hours), longer than a recording may be
a pass more than a recording holds^printf 'recording 1\nsettings 0 1\npass 5184000\npass\n'^line 4: more than 5184000 passes (24 hours), longer than a recording may be
a negative pass count^sed '6s/.*/pass -24/' "$GOOD"^line 6: cannot read "pass -24"
a negative key code^sed '12s/.*/pass 7 keys -203/' "$GOOD"^line 12: cannot read "pass 7 keys -203"
a negative pass in a state^sed '4s/pass=1 /pass=-1 /' "$GOOD"^line 4: cannot read "state pass=-1 pushcount=0 timecount=0 pose=1 movestep=10 spritex=10 spritey=10 endframes=0 pulse=250 pulsefalling=1 mousex=320 mousey=240"
a negative frame pass^sed '63s/frame /frame -/' "$GOOD"^line 63: cannot read "frame -172 45b7be5bddb97461"
a state of another pass^sed '4s/pass=1 /pass=2 /' "$GOOD"^line 4: a state of pass 2 after pass 1
a command of scripts only^sed '5s/.*/dump frame.bmp/' "$GOOD"^line 5: "dump frame.bmp" has no place in the game's part of a recording
pointer events after the last pass^sed '60i move 1 1' "$GOOD"^line 61: pointer events after the last pass
a line after its end^cat "$GOOD"; echo pass^line 64: "pass" after the end of the recording
a long line^sed "3i # $(head -c 5000 /dev/zero | tr '\0' x)" "$GOOD"^line 3: longer than 4096 bytes
binary^printf '\177ELF\002\001\001\000\000\000\n'^line 1: cannot read "\x7fELF\x02\x01\x01\x00\x00\x00"
a terminal's escapes^printf 'recording 1\nsettings 0 1\n\033]0;owned\007\033[2J\n'^line 3: cannot read "\x1b]0;owned\x07\x1b[2J"
a compressed recording^gzip -9nc "$GOOD"^line 1: cannot read "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03*
TABLE

# A file that is not there, or not a file.
for run in "$PELK --play" "$REPLAY --verify"; do
  read -r program option <<<"$run"
  nodisplay "$program" "$option" "$work/none.rec" >/dev/null 2>"$work/err"
  status=$?
  name=$(basename "$program")
  check "$name: a missing recording exits 2" test "$status" -eq 2
  check "$name: and says which" grep -q "^$name: cannot open $work/none.rec" "$work/err"
done
# A folder, and a file whose reads fail: refused in one line, never an abort.
for run in "$PELK --play" "$PELK --timedemo" "$REPLAY --verify"; do
  read -r program option <<<"$run"
  name=$(basename "$program")
  for file in "$work" /proc/self/mem; do
    nodisplay "$program" "$option" "$file" >"$work/out" 2>"$work/err"
    status=$?
    check "$name $option $file exits 2" test "$status" -eq 2
    check "$name $option $file prints nothing on stdout" test ! -s "$work/out"
    check "$name $option $file says why in one line" test "$(wc -l <"$work/err")" -eq 1
    case $file in
      "$work") want="$name: cannot open $work: Is a directory" ;;
      *) want="$name: $file: line 1: cannot be read: Input/output error" ;;
    esac
    check "$name $option $file: $want" test "$(cat "$work/err")" = "$want"
  done
done

summary
