#!/usr/bin/env bash
# Builds pelk's Debian source package and binary packages as Debian builds them: in a fresh
# minimal root of Debian 12 that holds only build-essential and the build dependencies that
# debian/control declares, so a missing one shows. The root is made by mmdebstrap from this
# machine's own apt sources and kept in ${XDG_CACHE_HOME:-~/.cache}/pelk/ until the sources or
# the build dependencies change. Then:
#   - the binary package holds exactly what cmake --install puts in place, and its Homepage is
#     the one the metadata names;
#   - lintian on the source and the binary packages: no errors, no warnings;
#   - a second build from the source package alone, in another folder, locale, time zone,
#     umask and number of jobs, gives the same .debs byte for byte;
#   - in two roots as the first build had it, with no locale, the README's lines as printed:
#     ./play.sh, then its install section (tests/install/readme_install.sh), in one as root and
#     in the other as a user with sudo (made there: "player"); without file (and so debhelper),
#     which a minimal Debian install lacks and which only the package's build brought in here;
#     at the same time as the second build;
#   - in the second build's root, the package installed alone with apt-get brings what the
#     game needs at run time (tests/install/deb_install.sh).
#   tools/debian-package.sh [OUTPUT_DIR]    (default build/debian: the packages of the first
#                                            build, the logs)
# Runs as root, or as a user where mmdebstrap's unshare mode works; a user where it does not
# (no user namespaces, as in a chroot) but with sudo runs it as root through sudo, and is given
# the packages, the logs and the cached root afterwards. Tracked files only: what git ls-files
# lists, as they are in the work tree.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$0")/.."
suite=bookworm
out=$(realpath -m "${1:-build/debian}")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/pelk/debian-package
arch=$(dpkg --print-architecture)
started=$SECONDS
# The time since the start, M:SS.
elapsed() { printf '%d:%02d' $(((SECONDS - started) / 60)) $(((SECONDS - started) % 60)); }
step() { echo "pelk: debian-package: [$(elapsed)] $*"; }
. tools/packages.sh
die() {
  echo "pelk: debian-package: $*" >&2
  exit 1
}
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user true 2>/dev/null; then
  command -v sudo >/dev/null ||
    die "needs root, sudo, or the user namespaces of mmdebstrap's unshare mode"
  step "no user namespaces for mmdebstrap here: as root, through sudo"
  exec sudo env HOME="$HOME" XDG_CACHE_HOME="${XDG_CACHE_HOME:-}" \
    PELK_DEBIAN_PACKAGE_FOR="$(id -u):$(id -g)" "$self" "$out"
fi

# The machine's apt sources for Debian 12 (the release, its updates and its security
# archive), one sources.list line each.
mapfile -t mirrors < <(
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    "Identifier: Packages" "Architecture: $arch" |
    awk -v suite="$suite" '$2 == suite || index($2, suite "-") == 1 {
        key = $1 " " $2
        if (!(key in seen)) { order[++n] = key; seen[key] = "" }
        if (index(" " seen[key] " ", " " $3 " ") == 0) seen[key] = seen[key] " " $3
      }
      END { for (i = 1; i <= n; i++) print "deb " order[i] seen[order[i]] }')
[ ${#mirrors[@]} -gt 0 ] || die "this machine's apt sources name no $suite archive"
command -v mmdebstrap >/dev/null || die "needs mmdebstrap (apt-get install mmdebstrap)"
command -v lintian >/dev/null || die "needs lintian (apt-get install lintian)"

work=$(mktemp -d)
chmod 755 "$work"
# Run through sudo for a user: what it leaves is the user's.
trap 'rm -rf "$work"; [ -z "${PELK_DEBIAN_PACKAGE_FOR:-}" ] || chown -R "$PELK_DEBIAN_PACKAGE_FOR" "$out" "$cache"' EXIT
rm -rf "$out"
mkdir -p "$out" "$cache"

# The root: one per set of sources and build dependencies.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/p' debian/control)
key=$(printf '%s\n' "$suite" "${mirrors[@]}" "$build_depends" "buildd-1" | sha256sum | cut -c1-16)
root=$cache/$suite-$key.tar
if [ ! -s "$root" ]; then
  step "making the $suite root (build-essential and debian/control's build dependencies)"
  rm -f "$cache/$suite"-*.tar
  mkdir -p "$work/control/debian"
  cp debian/control "$work/control/debian/"
  mmdebstrap --variant=buildd --format=tar --skip=output/dev \
    --customize-hook="copy-in $work/control /tmp" \
    --customize-hook='chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -q /tmp/control' \
    --customize-hook='rm -rf "$1/tmp/control"' \
    "$suite" "$work/root.tar" "${mirrors[@]}" >"$out/root.log" 2>&1 &
  pid=$!
  pelk_progress "$pid" "pelk: debian-package: making the root" \
    eval 'echo "$(grep -c "^Setting up " "$out/root.log") packages set up"'
  wait "$pid" || { cat "$out/root.log"; die "could not make the root (its log above, and in $out/root.log)"; }
  mv "$work/root.tar" "$root"
fi
step "root: $root ($(du -h "$root" | cut -f1))"

# Runs the hooks in a fresh copy of the root, which has apt's settings as a Debian install
# has them (not mmdebstrap's: it installs no recommended packages). The builds run as nobody.
# Says every half minute how long it has run and how far a build has come; on a failure prints
# the whole log.
in_root() {  # LOG HOOK...
  local log=$1
  shift
  local hooks=(--customize-hook='rm -f "$1/etc/apt/apt.conf.d/00mmdebstrap"')
  local h
  for h in "$@"; do hooks+=(--customize-hook="$h"); done
  mmdebstrap --variant=custom --skip=update,cleanup \
    --setup-hook="tar -C \"\$1\" --exclude=./dev/* -xf $root && mkdir -p \"\$1/dev\"" \
    "${hooks[@]}" "$suite" /dev/null "${mirrors[@]}" >"$log" 2>&1 &
  local pid=$!
  pelk_progress "$pid" "pelk: debian-package: $(basename "$log" .log)" pelk_build_progress "$log"
  wait "$pid" || { cat "$log"; die "$(basename "$log" .log) failed (its log above, and in $log)"; }
}
as_builder() {  # DIR "NAME=VALUE..." COMMAND: a hook that runs COMMAND as nobody in DIR
  printf 'chroot --userspec=nobody:nogroup "$1" env -i PATH=/usr/bin:/bin HOME=/nonexistent %s sh -c %q' \
    "$2" "cd $1 && $3"
}

# The tracked files, as the source package's upstream tree.
mkdir -p "$work/src/pelk"
git ls-files -z | tar --null -T - -cf - | tar -C "$work/src/pelk" -xf -
mkdir "$work/second-in"

step "first build: source and binary packages, in /build/first"
in_root "$out/first.log" \
  'mkdir -p "$1/build/first"' \
  "copy-in $work/src/pelk /build/first" \
  'chown -R nobody:nogroup "$1/build"' \
  "$(as_builder /build/first/pelk "LANG=C.UTF-8 TZ=UTC DEB_BUILD_OPTIONS=parallel=$(nproc)" \
    'umask 022 && dpkg-buildpackage -us -uc')" \
  "$(as_builder /build/first/pelk "" \
    'DESTDIR=/build/first/installed cmake --install obj-* >/dev/null && cd ../installed && find . ! -type d | sort >../installed.txt')" \
  'rm -rf "$1/build/first/pelk" "$1/build/first/installed"' \
  "copy-out /build/first $work"
cp "$work"/first/*.dsc "$work"/first/*.tar.xz "$work"/first/*.deb "$work"/first/*.changes \
  "$work"/first/*.buildinfo "$work/first/installed.txt" "$out/"

# The two need nothing of each other, and the second build runs one job at a time: at once.
step "at once: the README as printed, as root and as a user with sudo, each in a root as the first build had it; a second build from the source package alone, in /build/second/elsewhere, then the package alone"
in_root "$out/readme.log" \
  'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q file >/dev/null' \
  "copy-in $work/src/pelk /root" \
  'mkdir -p "$1/build/readme"' \
  'chroot "$1" env -i TERM=dumb HOME=/root bash -l /root/pelk/tests/install/readme_install.sh /root/pelk >"$1/build/readme/readme.txt" 2>&1' \
  "copy-out /build/readme $work" &
readme=$!
in_root "$out/readme-user.log" \
  'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q file >/dev/null' \
  'chroot "$1" apt-get update -q >/dev/null' \
  'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q sudo >/dev/null' \
  'chroot "$1" useradd --create-home --shell /bin/bash player' \
  'echo "player ALL=(ALL:ALL) NOPASSWD: ALL" >"$1/etc/sudoers.d/player"' \
  'chmod 440 "$1/etc/sudoers.d/player"' \
  "copy-in $work/src/pelk /home/player" \
  'chroot "$1" chown -R player:player /home/player/pelk' \
  'mkdir -p "$1/build/readme-user"' \
  'chroot "$1" runuser -u player -- env -i TERM=dumb HOME=/home/player bash -l /home/player/pelk/tests/install/readme_install.sh /home/player/pelk >"$1/build/readme-user/readme-user.txt" 2>&1' \
  "copy-out /build/readme-user $work" &
readme_user=$!
cp "$work"/first/*.dsc "$work"/first/*.tar.xz "$work/second-in/"
in_root "$out/second.log" \
  'mkdir -p "$1/build/second"' \
  "copy-in $work/second-in /build/second" \
  'mv "$1/build/second/second-in" "$1/build/second/elsewhere"' \
  'chown -R nobody:nogroup "$1/build"' \
  "$(as_builder /build/second/elsewhere "TZ=XYZ-14 DEB_BUILD_OPTIONS=parallel=1" \
    'umask 002 && dpkg-source -x *.dsc tree && cd tree && dpkg-buildpackage -us -uc -b')" \
  'chroot "$1" env -i TERM=dumb HOME=/root bash -l /build/second/elsewhere/tree/tests/install/deb_install.sh /build/second/elsewhere/pelk_1.1_amd64.deb >"$1/build/second/elsewhere/deb-install.txt" 2>&1' \
  'rm -rf "$1/build/second/elsewhere/tree"' \
  "copy-out /build/second/elsewhere $work" &
second=$!
status=0
wait "$readme" || status=1
wait "$readme_user" || status=1
wait "$second" || status=1
[ "$status" -eq 0 ] || exit 1  # in_root has said why
mv "$work/elsewhere" "$work/second"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

step "checks"
# What the two roots found: the README's lines as printed, the package installed alone.
for results in "$work/readme/readme.txt" "$work/readme-user/readme-user.txt" \
  "$work/second/deb-install.txt"; do
  cp "$results" "$out/"
  cat "$results"
  grep -q '^[0-9]* passed, 0 failed$' "$results" || fail "$(basename "$results"): not every check passed"
done
deb=$out/pelk_1.1_${arch}.deb
# The layout: the package's files against cmake --install's, apart from what every package
# has (its md5sums) and debhelper's own compressed copy of the changelog.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^.* \.\//, "./"); print }' | sort >"$work/deb.txt"
if diff -u "$out/installed.txt" "$work/deb.txt" >"$work/layout.diff"; then
  echo "ok: the package holds what cmake --install puts in place"
else
  cat "$work/layout.diff"
  fail "the package's files differ from cmake --install's"
fi
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/metainfo/example.pelk.pelk.metainfo.xml \
  >"$work/metainfo.xml"
homepage=$(xmllint --xpath 'string(/component/url[@type="homepage"])' "$work/metainfo.xml")
if [ "$(dpkg-deb -f "$deb" Homepage)" = "$homepage" ]; then
  echo "ok: the package's Homepage is the metadata's ($homepage)"
else
  fail "the package's Homepage \"$(dpkg-deb -f "$deb" Homepage)\" is not the metadata's \"$homepage\""
fi

lintian --fail-on error,warning --display-info --info "$out"/pelk_1.1_"$arch".changes \
  >"$out/lintian.txt" 2>&1 && status=0 || status=$?
cat "$out/lintian.txt"
[ $status -eq 0 ] && echo "ok: lintian: no errors, no warnings" || fail "lintian (status $status)"

for d in "$work"/first/*.deb; do
  name=$(basename "$d")
  if [ ! -f "$work/second/$name" ]; then
    fail "the second build made no $name"
  elif cmp -s "$d" "$work/second/$name"; then
    echo "ok: $name is the same in both builds"
  else
    fail "$name differs between the two builds"
    diff <(dpkg-deb -c "$d" | awk '{print $1, $2, $3, $6}') \
      <(dpkg-deb -c "$work/second/$name" | awk '{print $1, $2, $3, $6}') | head -n 20
    diff <(dpkg-deb -I "$d" md5sums) <(dpkg-deb -I "$work/second/$name" md5sums) | head -n 20
  fi
done

step "done: $failures failed; the packages are in $out"
[ $failures -eq 0 ]
