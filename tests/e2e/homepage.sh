#!/usr/bin/env bash
# The launcher's home page (홈 페 이 지) on a freedesktop desktop, with a stand-in for xdg-open
# first on PATH.
#
#   homepage.sh PELK_BINARY CASE
#
#   no-browser  xdg-open finds no browser (a line for each it looked for, then status 3): a
#               message box gives the address, stderr has one line and none of xdg-open's
#   browser     xdg-open shows the page: it is given the address, no box comes, and E X I T
#               still ends the program
#   no-helper   no xdg-open at all, and no browser on PATH: the message box, and on stderr the
#               program's one line and nothing of Qt's own search for a browser
set -uo pipefail
. "$(dirname "$0")/lib.sh" "$1" "homepage-$2"

mkdir -p "$WORK/bin"
cat >"$WORK/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" > "$WORK/address.part" && mv "$WORK/address.part" "$WORK/address"
EOF
case "$CASE" in
  homepage-no-browser)
    cat >>"$WORK/bin/xdg-open" <<'EOF'
for b in x-www-browser firefox chromium www-browser lynx w3m; do
  echo "/usr/bin/xdg-open: 882: $b: not found" >&2
done
exit 3
EOF
    ;;
  homepage-browser) echo 'exit 0' >>"$WORK/bin/xdg-open" ;;
  homepage-no-helper) ;;
  *) fail "unknown case" ;;
esac
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"

address_given() {
  SEEN="xdg-open was given: $(cat "$WORK/address" 2>/dev/null)"
  [ -s "$WORK/address" ]
}
# The program's stand-in xdg-open has ended and been reaped.
helper_done() {
  SEEN="children of pelk: $(pgrep -a -P "$FIRST")"
  ! pgrep -P "$FIRST" >/dev/null
}

start_x
if [ "$CASE" = homepage-no-helper ]; then
  # The program alone sees a PATH with nothing on it, and no browser named in its environment.
  mkdir "$WORK/empty"
  PATH=$WORK/empty /usr/bin/env -u BROWSER -u DEFAULT_BROWSER "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
else
  start_pelk
fi
click_at 250 52  # 홈 페 이 지
if [ "$CASE" = homepage-no-helper ]; then
  wait_for "$WAIT_START" "the message box" box_shown
  lines=$(wc -l <"$WORK/pelk.log")
  ((lines == 1)) && grep -q '^pelk: .*https\?://' "$WORK/pelk.log" ||
    fail "stderr does not hold the program's line alone: $(cat "$WORK/pelk.log")"
  log passed
  exit 0
fi
wait_for "$WAIT" "xdg-open to be started" address_given
[ "$(wc -l <"$WORK/address")" -eq 1 ] && grep -q '^https\?://' "$WORK/address" ||
  fail "xdg-open was not given the address alone: $(cat "$WORK/address")"
address=$(cat "$WORK/address")

case "$CASE" in
  homepage-no-browser)
    wait_for "$WAIT_START" "the message box" box_shown
    grep -q 'not found' "$WORK/pelk.log" && fail "xdg-open's lines reached stderr: $(cat "$WORK/pelk.log")"
    n=$(grep -c -F -- "$address" "$WORK/pelk.log")
    ((n == 1)) || fail "stderr does not name the address once: $(cat "$WORK/pelk.log")"
    ;;
  homepage-browser)
    wait_for "$WAIT" "xdg-open to end" helper_done
    # A box would hold the launcher's input (it is modal): E X I T ends the program only
    # without one.
    click_at 240 72
    wait_for "$WAIT" "the program to end after E X I T" gone "$FIRST"
    [ -s "$WORK/pelk.log" ] && fail "something on stderr: $(cat "$WORK/pelk.log")"
    ;;
esac
log passed
