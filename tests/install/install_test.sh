#!/usr/bin/env bash
# The installed layout (cmake --install) and the Debian package (cpack -G DEB).
#   install_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
BUILD=$1
SOURCE=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"

cmake --install "$BUILD" --prefix "$work/root/usr" >"$work/install.log" 2>&1
check "cmake --install" test $? -eq 0
r=$work/root/usr
check "games/pelk is executable" test -x "$r/games/pelk"
for f in pelk background menu clear fail; do
  check "picture $f.bmp" test -s "$r/share/pelk/gamedata/images/$f.bmp"
done
check "desktop entry" grep -qx 'Exec=pelk' "$r/share/applications/pelk.desktop"
for s in 16 32 48 64 128 256; do
  check "icon ${s}x$s" test -s "$r/share/icons/hicolor/${s}x$s/apps/pelk.png"
done
check "manual page" test -s "$r/share/man/man6/pelk.6.gz"
# pelk-replay beside pelk, with its manual page; it finds the installed game's pictures.
check "games/pelk-replay is executable" test -x "$r/games/pelk-replay"
check "pelk-replay's manual page" test -s "$r/share/man/man6/pelk-replay.6.gz"
check "the installed pelk-replay plays a game with the installed pictures" \
  bash -c 'printf "pass 2\n" | "$1" | grep -q "^pass=2 "' _ "$r/games/pelk-replay"
check "copyright file" grep -q '^License: Expat$' "$r/share/doc/pelk/copyright"

(cd "$work" && cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1)
status=$?
check "cpack -G DEB" test $status -eq 0
[ $status -eq 0 ] || tail -n 20 "$work/cpack.log" "$work"/deb/_CPack_Packages/*/DEB/PreinstallOutput.log
deb=$(ls "$work"/deb/pelk_*.deb 2>/dev/null | head -n1)
check "a .deb was made" test -n "$deb"
if [ -n "$deb" ]; then
  dpkg-deb -c "$deb" >"$work/contents.txt"
  check "package holds /usr/games/pelk" grep -q ' \./usr/games/pelk$' "$work/contents.txt"
  check "package holds /usr/games/pelk-replay" grep -q ' \./usr/games/pelk-replay$' "$work/contents.txt"
  check "package holds the pictures" grep -q ' \./usr/share/pelk/gamedata/images/pelk\.bmp$' "$work/contents.txt"
  check "package holds the desktop entry" grep -q ' \./usr/share/applications/pelk\.desktop$' "$work/contents.txt"
  check "package holds the icons" grep -q ' \./usr/share/icons/hicolor/48x48/apps/pelk\.png$' "$work/contents.txt"
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  recommends=$(dpkg-deb -f "$deb" Recommends)
  echo "Recommends: $recommends"
  # The libraries, the fonts the launcher's texts are set in; the Wayland platform plugin (a
  # launcher on a Wayland desktop without X11) and the window decorations (the game's window
  # in windowed mode on Wayland) where apt installs recommendations.
  for dep in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libqt6widgets6 libqt6gui6 fonts-nanum fonts-baekmuk \
    fonts-dejavu-core; do
    check "depends on $dep" grep -qE "(^|, )$dep( |,|$)" <<<"$depends"
  done
  for dep in qt6-wayland libdecor-0-plugin-1-cairo; do
    check "recommends $dep" grep -qE "(^|, )$dep( |,|$)" <<<"$recommends"
  done
  # Both packages, this one and the source package's, ask for the same things.
  for field in Depends Recommends; do
    control=$(sed -n '/^Package: pelk$/,/^$/p' "$SOURCE/debian/control" |
      sed -n "/^$field:/,/^[^ ]/p" | sed '$!b; /^[^ ]/d' | sed "s/^$field://" | tr ',' '\n' |
      sed 's/^[[:space:]]*//; s/[[:space:]]*$//' | grep -v '^\$' | grep -v '^$')
    while read -r relation; do
      check "$field: $relation, as in debian/control" \
        grep -qF -- "$relation" <<<"$(dpkg-deb -f "$deb" "$field")"
    done <<<"$control"
  done
  check "package is named pelk" test "$(dpkg-deb -f "$deb" Package)" = pelk

  # The validators, on the files as the package holds them.
  mkdir "$work/unpacked"
  dpkg-deb -x "$deb" "$work/unpacked"
  u=$work/unpacked/usr/share
  lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.txt" 2>&1
  check "lintian: no errors, no warnings" test $? -eq 0
  cat "$work/lintian.txt"
  check "desktop-file-validate" desktop-file-validate "$u/applications/pelk.desktop"
  check "appstreamcli validate" appstreamcli validate --no-net "$u/metainfo/example.pelk.pelk.metainfo.xml"
  check "the metadata names the desktop entry" \
    grep -q '<launchable type="desktop-id">pelk.desktop</launchable>' "$u/metainfo/example.pelk.pelk.metainfo.xml"
  check "the metadata has a screenshot" \
    grep -q '<image type="source" width="640" height="480">https://' "$u/metainfo/example.pelk.pelk.metainfo.xml"
  check "the metadata has a content rating" \
    grep -q '<content_rating type="oars-1.1"/>' "$u/metainfo/example.pelk.pelk.metainfo.xml"
  check "the changelog's last entry is this version" \
    test "$(zcat "$u/doc/pelk/changelog.gz" | head -n1)" = "pelk ($(dpkg-deb -f "$deb" Version)) unstable; urgency=medium"
  for page in pelk pelk-replay; do
    check "the manual page $page(6) formats without a warning" \
      bash -c "man --warnings -l '$u/man/man6/$page.6.gz' 2>&1 >/dev/null | (! grep .)"
  done
fi
summary
