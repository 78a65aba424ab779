#!/usr/bin/env bash
# The relaunch, end to end: a copy of the program in a folder whose name is not UTF-8, started
# from a current directory that holds a Qt plugin, a qt.conf and pictures of someone else's
# (none of them may be used, and the relaunch starts the copy again); and a chain of relaunches,
# in which no copy holds a descriptor more than a fresh start does.
#
#   relaunch.sh PELK_BINARY CASE PLANTED_PLUGIN QT_PLATFORM_PLUGINS
set -uo pipefail
PLANTED=$3
QT_PLATFORMS=$4
. "$(dirname "$0")/lib.sh" "$1" "$2"

# The folder names, as unpacked from a zip made on a Latin-1 or a Korean (CP949) system.
declare -A FOLDER=([latin1-folder]=$'caf\xe9' [cp949-folder]=$'\xb0\xd4\xc0\xd3')

# Starts a game, clicks MENU and waits for the new copy's launcher: NEW, and FIRST from then on.
menu_relaunch() {
  start_game
  xdotool mousemove 560 437 click 1
  expect_relaunched
  FIRST=$NEW
}

case "$CASE" in
  latin1-folder | cp949-folder)
    COPY=$WORK/${FOLDER[$CASE]}
    mkdir "$COPY" && cp "$PELK" "$COPY/pelk" && cp -r "$(dirname "$PELK")/gamedata" "$COPY/" ||
      fail "cannot make the copy"
    PELK=$COPY/pelk
    # The current directory: a theme plugin where Qt looked for plugins, a qt.conf that sends
    # Qt's plugin search there (with its real platform plugins, so that Qt would still start),
    # and pictures of one flat colour.
    HERE=$WORK/downloads
    mkdir -p "$HERE/platformthemes" "$HERE/gamedata/images"
    cp "$PLANTED" "$HERE/platformthemes/"
    ln -s "$QT_PLATFORMS" "$HERE/platforms"
    printf '[Paths]\nPlugins=%s\n' "$HERE" >"$HERE/qt.conf"
    for picture in pelk background menu clear fail; do
      "$CONVERT" -size 640x480 xc:'#ff00ff' -type truecolor BMP3:"$HERE/gamedata/images/$picture.bmp"
    done
    cd "$HERE" || fail "no current directory"
    unset QT_QPA_PLATFORMTHEME DESKTOP_SESSION XDG_CURRENT_DESKTOP QT_PLUGIN_PATH
    start_x
    start_pelk
    [ -e "$HERE/planted-plugin-ran" ] && fail "the plugin in the current directory was loaded"
    set_text 140 20 "0"
    set_text 152 44 "10"
    start_game
    # The game's own background, not the planted one.
    read -r r g b <<<"$(pixel_of "$COPY/gamedata/images/background.bmp" 100 400)"
    expect_pixel 100 400 "$r" "$g" "$b" 9 "the background picture"
    prepare_pushups
    pushup pixel_is 537 76 255 255 255 6 "the COUNT bar's white border after a push-up"
    xdotool mousemove 560 437 click 1
    expect_relaunched
    exe=$(readlink "/proc/$NEW/exe")
    [ "$exe" = "$COPY/pelk" ] || fail "the relaunch started $exe"
    [ -e "$HERE/planted-plugin-ran" ] && fail "the plugin in the current directory was loaded"
    ;;
  descriptors)
    start_x
    start_pelk_bare
    FRESH=$(descriptors "$FIRST")
    log "a fresh start holds: $(tr '\n' ' ' <<<"$FRESH")"
    for n in 1 2 3 4 5; do
      menu_relaunch
      wait_for "$WAIT" "copy $n to hold what a fresh start holds" descriptors_are "$FIRST" "$FRESH"
    done
    ;;
  *) fail "unknown case" ;;
esac
log passed
