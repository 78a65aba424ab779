#!/usr/bin/env bash
# The Debian package alone, installed with apt-get as the README prints it, on a Debian 12
# machine that has none of what the game needs at run time besides its libraries: apt brings
# the fonts and the recommended Wayland and decoration plugins, and every library resolves.
# tools/debian-package.sh runs it in its bootstrap root, as root:
#   deb_install.sh DEB
set -uo pipefail
deb=$1
. "$(dirname "$0")/../lib/check.sh"
cd "$(dirname "$deb")" || exit 0
apt-get update -q >/tmp/apt.out 2>&1
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$(basename "$deb")" </dev/null >>/tmp/apt.out 2>&1
status=$?
check "apt-get install ./$(basename "$deb")" test $status -eq 0
[ $status -eq 0 ] || tail -n 30 /tmp/apt.out
for p in pelk fonts-baekmuk fonts-nanum fonts-dejavu-core fontconfig qt6-wayland \
  libdecor-0-plugin-1-cairo; do
  check "$p is installed" bash -c "dpkg-query -W -f='\${Status}' $p | grep -q 'install ok installed'"
done
check "every library of /usr/games/pelk resolves" bash -c '! ldd /usr/games/pelk | grep "not found"'
check "Qt finds its Wayland platform plugin" \
  bash -c 'ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null'
summary
exit 0
