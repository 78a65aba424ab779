#!/usr/bin/env bash
# The README's set-up, install and removal lines, run as printed on a fresh Debian 12 machine in
# a login shell with no locale and no display, in a tree as a clone holds it: as root, or as a
# user with sudo (then the lines marked "# as root" are left out; as root, those with sudo).
# tools/debian-package.sh runs it in its bootstrap roots, once as root and once as such a user:
#   readme_install.sh TREE
# ./play.sh first (it installs what is missing, through sudo for the user, and builds; the game
# itself cannot start here), then the install section's two ways, into the prefix and by the
# Debian package, one after the other; then the lines that remove both; then both ways again in
# the other order. Prints ok/FAILED lines and always ends with status 0.
set -uo pipefail
tree=$1
. "$tree/tests/lib/check.sh"
cd "$tree" || exit 0
ulimit -c 0

./play.sh >"$tree/play.out" 2>&1
echo "play.sh ended with status $? after $(wc -l <"$tree/play.out") lines of output:"
sed 's/^/  | /' "$tree/play.out"
check "play.sh built the game" test -x build/release/pelk
check "play.sh says what it installs" grep -q '^pelk: installing Debian packages: ' "$tree/play.out"
# shellcheck source=../../tools/packages.sh
. tools/packages.sh
for p in "${PELK_BUILD_PACKAGES[@]}"; do
  check "play.sh installed $p" \
    bash -c "dpkg-query -W -f='\${Status}' $p 2>/dev/null | grep -q 'install ok installed'"
done
# This root already holds debian/control's build dependencies: each must be play.sh's too, or
# a package play.sh misses would not show here.
for dep in $(sed -n '/^Build-Depends:/,/^[A-Z]/p' debian/control | sed '$d; s/^Build-Depends://' |
  tr ',' '\n' | sed 's/(.*//'); do
  [ "$dep" = debhelper-compat ] && continue
  check "play.sh installs the build dependency $dep" \
    bash -c 'for p in "${@:2}"; do [ "$p" = "$1" ] && exit 0; done; exit 1' _ "$dep" \
    "${PELK_BUILD_PACKAGES[@]}"
done
check "play.sh shows no dpkg progress" \
  bash -c '! grep -E "^(Selecting previously|Preparing to unpack|Unpacking|Setting up) " "$1"' _ \
  "$tree/play.out"
# ... but when an installation fails, all of apt's output shows, and the script stops.
failed=$(bash -c '. tools/packages.sh && pelk_install_packages pelk-no-such-package' 2>&1)
status=$?
check "a failed installation fails" test $status -ne 0
check "a failed installation shows apt's error" \
  grep -q 'Unable to locate package pelk-no-such-package' <<<"$failed"

# The code blocks of the install section, as printed, for this user: block N alone.
if [ "$(id -u)" -eq 0 ]; then mine() { grep -v 'sudo '; }; else mine() { grep -v '# as root$'; }; fi
block() {
  sed -n '/^## Installing$/,/^## /p' README.md |
    awk -v n="$1" '/^```$/ { if (++fence % 2 == 1) b++; next } fence % 2 == 1 && b == n' | mine
}
# Both ways have put the game in place; otherwise says what is missing.
installed() {
  local f
  for f in games/pelk share/pelk/gamedata/images/pelk.bmp share/man/man6/pelk.6.gz \
    share/doc/pelk/copyright share/applications/pelk.desktop; do
    test -e "/usr/local/$f" || { echo "  no /usr/local/$f"; return 1; }
  done
  dpkg-query -W -f='${Status}' pelk 2>/dev/null | grep -q 'install ok installed' ||
    { echo "  the package is not installed"; return 1; }
  test -x /usr/games/pelk || { echo "  no /usr/games/pelk"; return 1; }
}
# Neither way has left anything of the game; otherwise says what is left.
removed() {
  local left
  left=$(find /usr/local -path '*pelk*' | head -n 5)
  [ -z "$left" ] || { echo "  left:" $left; return 1; }
  ! dpkg-query -W -f='${Status}' pelk 2>/dev/null | grep -q 'install ok installed' ||
    { echo "  the package is still installed"; return 1; }
}
# run_block N WHAT: runs block N in a shell of its own from the top of the tree.
run_block() {
  block "$1" >"$tree/block.sh"
  echo "the README's $2 lines for $(id -un):"
  sed 's/^/  | /' "$tree/block.sh"
  bash -e "$tree/block.sh" </dev/null >"$tree/block.out" 2>&1
  local status=$?
  check "the $2 lines run as printed" test $status -eq 0
  [ $status -eq 0 ] || tail -n 30 "$tree/block.out"
}
lines=$(block 1; block 2; block 3)
check "the README has install and removal lines" \
  bash -c 'grep -q "cmake --install build/release" <<<"$1" && grep -q "apt-get remove -y pelk" <<<"$1"' _ \
  "$lines"
run_block 1 "prefix install"
run_block 2 "Debian package"
check "both ways put the game in place, the prefix first" installed
run_block 3 "removal"
check "the removal lines leave nothing of the game" removed
run_block 2 "Debian package"
run_block 1 "prefix install"
check "both ways put the game in place, the package first" installed
check "install_manifest.txt lists what cmake --install put in place" \
  grep -qx /usr/local/games/pelk build/release/install_manifest.txt
# What the README says of PATH: a user's login PATH finds the program, root's does not.
if [ "$(id -u)" -eq 0 ]; then
  check "root's login PATH has no pelk" bash -lc '! command -v pelk'
  check "a user's login PATH finds pelk" \
    setpriv --reuid=65534 --regid=65534 --clear-groups env -i bash -lc 'command -v pelk >/dev/null'
else
  check "the user's login PATH finds pelk" bash -lc 'command -v pelk >/dev/null'
fi
summary
exit 0
