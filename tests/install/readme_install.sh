#!/usr/bin/env bash
# The README's set-up and install lines, run as printed on a fresh Debian 12 machine: as root
# in a login shell with no locale and no display, in a tree as a clone holds it.
# tools/debian-package.sh runs it in its bootstrap root:
#   readme_install.sh TREE
# ./play.sh first (it installs what is missing and builds; the game itself cannot start here),
# then the lines of the README's install section in one shell, in order, but the one for a
# user with sudo. Prints ok/FAILED lines and always ends with status 0.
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

# The install section's commands, as printed.
sed -n '/^## Installing$/,/^## /p' README.md | sed -n '/^```$/,/^```$/p' | grep -v '^```$' |
  grep -v 'sudo ' >"$tree/install-lines.sh"
echo "the README's install lines:"
sed 's/^/  | /' "$tree/install-lines.sh"
check "the README has install lines" grep -q 'cmake --install build/release' "$tree/install-lines.sh"
bash -e "$tree/install-lines.sh" </dev/null >"$tree/install.out" 2>&1
status=$?
check "the install lines run as printed" test $status -eq 0
[ $status -eq 0 ] || tail -n 30 "$tree/install.out"

for f in games/pelk share/pelk/gamedata/images/pelk.bmp share/man/man6/pelk.6.gz \
  share/doc/pelk/copyright share/applications/pelk.desktop; do
  check "cmake --install put /usr/local/$f in place" test -e "/usr/local/$f"
done
check "the package is installed" \
  bash -c "dpkg-query -W -f='\${Status}' pelk | grep -q 'install ok installed'"
check "the package put /usr/games/pelk in place" test -x /usr/games/pelk
# What the README says of PATH: a user's login PATH finds the program, root's does not.
check "root's login PATH has no pelk" bash -lc '! command -v pelk'
check "a user's login PATH finds pelk" \
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i bash -lc 'command -v pelk >/dev/null'
summary
exit 0
