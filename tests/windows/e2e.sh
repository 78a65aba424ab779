#!/usr/bin/env bash
# End-to-end cases of the Windows program under Wine, on an Xvfb screen with evilwm, driven and
# checked as tests/e2e does on Linux (tests/e2e/lib.sh):
#
#   tests/windows/e2e.sh PELK_EXE play|session-end|console|commandline|record|no-korean-font|
#                                 no-bold-face|large-screen|prompt
#   tests/windows/e2e.sh --zip ZIP play
#   tests/windows/e2e.sh --installer SETUP_EXE play|wizard|old-windows
#
# play: the launcher shows its Korean texts; Space opens the full-screen game; a push-up moves
#   the COUNT bar; MENU ends the game with status 0 and brings exactly one new launcher, whose
#   game Escape ends; a second start ends on Escape with status 0; no Wine process of ours is
#   left. session-end: the end of the session (Wine's wineboot --end-session) during a game ends
#   the program in order, with status 0. console: started from a console, Ctrl+C pressed in it
#   ends the program in order, with status 0, in the launcher and in a game. commandline:
#   --version and --help print on the streams the program is handed, with status 0, the help
#   speaking of Windows and of no other system, and naming the oldest Windows it runs on (Windows
#   10 version 1703), and an unknown option is refused with status 2.
#   record: a game with a push-up recorded (--record) under a name that is not ASCII, in a
#   folder whose name is not ASCII either, and ended by Escape, with status 0, leaves the
#   recording alone in its folder; --timedemo plays every pass of it and says so, with status 0.
#   no-korean-font: on a Windows without a Korean font, the launcher's warning names Windows'
#   own fonts to add, and no other system's packages. no-bold-face: where the only Korean face
#   has no bold (Baekmuk Gulim), the launcher's bold captions still come out bold.
# large-screen: on a 1280 x 1024 screen, with the pointer away from the middle (evilwm puts a
#   window that names no place of its own by the pointer): the launcher opens centred, its bold
#   captions bold; the game shows its frames with the CPU presenter where the host has no GPU
#   device (as here: Wine's adapter would draw on llvmpipe), which the pass report
#   (PELK_PASS_REPORT) names, and counts its passes there; after thirty seconds of play each
#   Alt+Enter shows the frame in its place: unscaled in the middle of a 640 x 480 window, then
#   twice the size over the whole screen between black bars; MENU's new launcher opens centred
#   too. prompt: started from a console window's command prompt, which hands on the numbers of
#   its console handles but not the handles, --version and --help print in that console, and an
#   unknown option is refused there with status 2.
# The build's own program runs with the libraries' DLLs on Wine's search path. A package is
# taken as a player gets it, into the Downloads folder of the prefix's user, and its program runs
# with the DLLs of its own folder and of the system alone (every DLL it maps is checked):
# --zip: the zip unpacked there, and the case played in the unpacked folder.
# --installer play: the installer started from there silently (/S) for this user; a listing of
#   every drive (drive C: whole, the roots of the others; Z: is the machine's /) afterwards
#   differs from the one before only inside the install folder (and the folders made to reach
#   it) and by the Start menu entry, and the uninstall entry names the program, its version and
#   its size; the case plays the installed copy, the installer then installs over it, changing
#   no other file, and that copy starts too.
# --installer wizard: the installer's wizard, on the screen: a folder whose name has spaces and
#   Korean letters typed on its folder page, Install, and Finish with "Run pelk" ticked starts
#   the copy installed there, which shows its launcher and a game.
# --installer old-windows: on Windows 8.1 and on Windows 10 version 1607 (build 14393) the
#   installer refuses, silently (/S) with a status that is not 0, and on the screen with one
#   sentence, the same on both, saying which Windows the game needs; it leaves the listing as it
#   was. On Windows 10 version 1703 (build 15063) and on Wine's Windows 10 (build 18362) it
#   installs silently, and the uninstaller removes the installation again.
# After play and wizard, the uninstaller (/S) removes every file, every folder the installation
#   made and its Start menu entry: the listing is the one before again, and the registry keys of the
#   installation are gone.
# Each case has a Wine prefix of its own, a Windows 10: made by wineboot, or copied from
#   PELK_WINE_TEMPLATE, a prefix made so that no program has used. Screenshots of the launcher,
#   the game and the wizard are kept in E2E_ARTIFACTS when it is set.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Folder names with Korean letters are typed and passed on in UTF-8, also where no locale is set
# (./test.sh unsets it).
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
package="" kind=""  # a package's file, and how it comes: zip or installer
case ${1:-} in
  --zip | --installer)
    kind=${1#--}
    package=$(realpath "$2")
    set -- "$package" "$([ "$kind" = zip ] && echo unzipped || echo installed)-$3"
    ;;
esac
[ "$2" = large-screen ] && export E2E_SIZE=1280x1024
. "$here/../e2e/lib.sh" "$(realpath "$1")" "wine-$2"
WINE=$here/../../tools/windows/wine.sh
export PELK_WINEPREFIX=$WORK/wineprefix
export WINEPREFIX=$PELK_WINEPREFIX

keep() { [ -n "${E2E_ARTIFACTS:-}" ] && cp "$WORK/shot.png" "$E2E_ARTIFACTS/pelk-$CASE-$1.png"; }

# The pelk.exe processes of this case (marked by lib.sh's PELK_E2E_RUN, which Wine hands on to
# the programs it starts, relaunched copies too), and everything Wine runs for our prefix.
pelk_pids() { run_pids pelk.exe; }
wine_pids() {
  local pid
  for pid in $(pgrep '(\.exe|^wineserver(64)?|^wine(64)?(-preloader)?)$'); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      echo "$pid"
  done
}
no_wine_left() {
  local left
  left=$(wine_pids | xargs -r ps -o pid=,comm= -p | tr '\n' ' ')
  SEEN="still running: $left"
  [ -z "$left" ]
}

# Starts PELK under Wine (its exit status is "wait $FIRST"'s) and waits for its launcher.
start_wine_pelk() {
  "$WINE" "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
}
status_of() {
  wait "$1"
  local rc=$?
  [ "$rc" -eq "$2" ] || fail "exit status $rc, want $2; its output: $(cat "$WORK/pelk.log")"
}

# A packaged copy's program (the one process of this case) maps no DLL but its own folder's and
# the system's.
own_dlls_only() {
  [ -n "$package" ] || return 0
  wait_for "$WAIT" "pelk.exe to map its DLLs" own_dlls "$(pelk_pids | head -n1)" "$(dirname "$PELK")"
}

# The launcher's Korean texts are drawn: the program found a face with every letter (it says on
# stderr when it did not), and the face of the 게 임 시 작 button shows its blue and, on it, the
# letters' dark strokes.
korean_drawn() {
  SEEN="the program says: $(cat "$WORK/pelk.log")"
  ! grep -q "Korean letters" "$WORK/pelk.log" || return 2
  shot
  local counts
  counts=$("$CONVERT" "$WORK/shot.png" -crop "90x16+$((LX + 195))+$((LY + 17))" +repage \
    -depth 8 txt:- | awk -F'[(),]' 'NR > 1 {
      r = $3 + 0; g = $4 + 0; b = $5 + 0
      if (b > 150 && r < 170 && g < 190) blue++
      else if (r < 90 && g < 90 && b < 120) dark++
    } END { printf "%d %d", blue, dark }')
  local blue dark
  read -r blue dark <<<"$counts"
  SEEN="the 게 임 시 작 button shows $blue blue and $dark dark pixels of 1440"
  ((blue >= 500 && dark >= 60))
}

# The installer's window (the wizard, or a message box) is shown and holds the keyboard focus;
# sets WID, LX LY (its place) and WIDTH HEIGHT.
wizard_shown() {
  WID=$(xdotool search --all --onlyvisible --pid "$SETUP" --name 'pelk' 2>/dev/null | head -n1)
  SEEN="no visible window of the installer (process $SETUP)"
  [ -n "$WID" ] || return 1
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null)
  SEEN="the installer's window $WID mapped, keyboard focus on ${focus:-none}"
  [ "$focus" = "$WID" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  LX=$X LY=$Y
}

# --- What a package leaves on the machine ---
# Every drive of the prefix, one "DRIVE TYPE PATH" line for each file and folder: drive C:
# whole, the others (Z: is the machine's /, where others write meanwhile) at their root only.
listing() {
  local drive root
  for drive in "$WINEPREFIX"/dosdevices/?:; do
    root=$(realpath "$drive")
    [ -d "$root" ] || continue
    if [ "$root" = "$drive_c" ]; then
      find "$root" -mindepth 1 -printf "${drive##*/} %y %P\n"
    else
      find "$root" -mindepth 1 -maxdepth 1 -printf "${drive##*/} %y %P\n"
    fi
  done | LC_ALL=C sort
}
# The user's and the machine's registry keys of programs, as text; but Wine's own, which it
# changes as it runs.
registry() {
  local key
  for key in 'HKEY_CURRENT_USER\Software' 'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
    "$WINE" regedit /E "$("$WINE" winepath -w "$WORK/registry.reg" 2>/dev/null)" "$key" 2>/dev/null
    iconv -f UTF-16LE -t UTF-8 "$WORK/registry.reg" 2>/dev/null | tr -d '\r' |
      awk '/^\[/ { wine = index($0, "[HKEY_CURRENT_USER\\Software\\Wine") == 1 } !wine'
    rm -f "$WORK/registry.reg"
  done
}
# changed BEFORE: the lines of the listing now that are not in BEFORE, or BEFORE's no longer
# in it ("+ " or "- " before each).
changed() {
  listing >"$WORK/now"
  diff "$1" "$WORK/now" | sed -n 's/^> /+ /p; s/^< /- /p'
}
# The listing differs from the one before the installation only inside the install folder, by
# the folders above it that it made, and by the Start menu entry.
only_installed() {
  local dir=${installed#"$drive_c"/} entry=${startmenu#"$drive_c"/} outside
  outside=$(changed "$WORK/before" | awk -v dir="$dir" -v entry="$entry" '{
      sign = $1; drive = $2; type = $3; path = substr($0, length($1 $2 $3) + 4)
      if (sign == "+" && drive == "c:" && (path == dir || index(path, dir "/") == 1 ||
          path == entry || (type == "d" && index(dir, path "/") == 1))) next
      print
    }')
  [ -z "$outside" ] || fail "the installation changed files outside $dir: $(head -n 20 <<<"$outside")"
  listing >"$WORK/installed"
}
# The uninstall entry of this user's installed programs: the program's name and version, how to
# remove it, and its size in KB: the installed files' bytes, each file's rounded by a KB at most.
uninstall_entry() {
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\pelk' entry name
  entry=$("$WINE" reg query "$key" 2>/dev/null | tr -d '\r')
  value() { awk -v n="$1" '$1 == n { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print; exit }' <<<"$entry"; }
  for name in DisplayName DisplayVersion UninstallString EstimatedSize; do
    [ -n "$(value "$name")" ] || fail "the uninstall entry has no $name: $entry"
  done
  local version
  version=$("$WINE" "$PELK" --version 2>/dev/null | tr -d '\r')
  [ "pelk $(value DisplayVersion)" = "$version" ] ||
    fail "the uninstall entry's version $(value DisplayVersion) is not the program's (\"$version\")"
  local size bytes files
  size=$(($(value EstimatedSize)))  # reg prints a DWORD as 0x...
  bytes=$(find "$installed" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
  files=$(find "$installed" -type f | wc -l)
  ((size >= bytes / 1024 - files && size <= bytes / 1024 + files + 1)) ||
    fail "EstimatedSize is $size KB; the $files installed files hold $bytes bytes"
}
# own_dlls PID FOLDER: every DLL the process maps is its own folder's or the system's (the
# prefix's Windows folder, or Wine's own beside its ntdll.dll); its Qt6Core.dll is its folder's.
own_dlls() {
  local maps system folder
  folder=$(realpath "$2")
  maps=$(sed -E 's/^([^ ]+ +){5}//' "/proc/$1/maps" 2>/dev/null | grep -i '\.dll$' | LC_ALL=C sort -u)
  system=$(grep -m1 '/ntdll\.dll$' <<<"$maps")
  system=${system%/*}
  SEEN="process $1 maps $(tr '\n' ' ' <<<"$maps")"
  [ -n "$system" ] || return 1
  local foreign
  foreign=$(awk -v f="$folder/" -v w="$drive_c/windows/" -v s="$system/" \
    'index($0, f) != 1 && index($0, w) != 1 && index($0, s) != 1' <<<"$maps")
  [ -z "$foreign" ] || { SEEN="process $1 maps DLLs from elsewhere: $(tr '\n' ' ' <<<"$foreign")"; return 2; }
  grep -qxF "$folder/Qt6Core.dll" <<<"$maps" || { SEEN="no $folder/Qt6Core.dll in: $SEEN"; return 1; }
}
# The uninstaller, started silently, removes what the installation made: the listing is the one
# before it again, and so are the registry's keys of programs. Only the copy of itself that the
# uninstaller runs from, in the user's temporary folder, stays there (it cannot remove itself;
# Windows empties that folder).
uninstall() {
  "$WINE" "$installed/uninstall.exe" /S || fail "the uninstaller failed"
  left() {
    changed "$WORK/before" | awk '{ path = substr($0, length($1 $2 $3) + 4) }
      !($1 == "+" && $2 == "c:" && path ~ /^users\/[^\/]+\/Temp\/~nsu[^\/]*\.tmp(\/Un[^\/]*\.exe)?$/)'
  }
  all_removed() {
    SEEN="left: $(left | head -n 20 | tr '\n' ' ')"
    [ -z "$(left)" ]
  }
  # The uninstaller runs from a copy of itself in the temporary folder, and returns at once.
  wait_for "$WAIT" "the uninstaller to remove the game" all_removed
  registry >"$WORK/registry-after"
  diff "$WORK/registry-before" "$WORK/registry-after" >"$WORK/registry-diff" ||
    fail "the registry differs after the uninstallation: $(head -n 20 "$WORK/registry-diff")"
}

# The Wine server of this case's prefix (nothing once it has ended).
wine_server() {
  local pid
  for pid in $(wine_pids); do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in wineserver*) echo "$pid" ;; esac
  done
}
# Ends this prefix's Wine server, and with it every Wine process of the prefix (no other's).
end_wine() { [ -z "$(wine_server)" ] || wineserver -k 2>/dev/null; }
trap 'end_wine; cleanup' EXIT

# fonts_only DIR...: Wine takes the machine's fonts from fontconfig, told here of those folders
# alone, in a prefix made so (a copied one knows the machine's fonts already).
fonts_only() {
  {
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    printf '  <dir>%s</dir>\n' "$@"
    echo "  <cachedir>$WORK/fontconfig-cache</cachedir>"
    echo '</fontconfig>'
  } >"$WORK/fonts.conf"
  export FONTCONFIG_FILE=$WORK/fonts.conf
  unset PELK_WINE_TEMPLATE
}
case ${CASE#wine-} in
  no-korean-font) fonts_only /usr/share/fonts/truetype/dejavu ;;  # a Windows without a Korean font
  # Korean fonts without a bold: Baekmuk's alone (and DejaVu)
  no-bold-face) fonts_only /usr/share/fonts/truetype/baekmuk /usr/share/fonts/truetype/dejavu ;;
esac
# launcher_centred: the launcher just opened ($WID) comes to the middle of the screen (the
# program moves it there once the window manager has placed it); LX LY are its place.
launcher_centred() { wait_for "$WAIT" "the launcher in the middle of the screen" centred; }
centred() {
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  local cx=$(((${SIZE%x*} - WIDTH) / 2)) cy=$(((${SIZE#*x} - HEIGHT) / 2))
  SEEN="the launcher ${WIDTH}x$HEIGHT at $X,$Y, not centred at $cx,$cy"
  ((X >= cx - 1 && X <= cx + 1 && Y >= cy - 1 && Y <= cy + 1)) || return 1
  LX=$X
  LY=$Y
}

# dark_pixels W H X Y: how many pixels of that rectangle of the launcher (from its client
# origin) in the last screenshot are darker than grey 100.
dark_pixels() {
  "$CONVERT" "$WORK/shot.png" -crop "$1x$2+$((LX + $3))+$((LY + $4))" +repage -colorspace gray \
    -depth 8 txt:- | awk -F'[(),]' 'NR > 1 && $3 + 0 < 100 { n++ } END { print n + 0 }'
}

# captions_bold TIME START: the last screenshot's bold captions have at least TIME dark pixels in
# TIME SPEED and START in 게 임 시 작.
captions_bold() {
  local time_dark start_dark
  time_dark=$(dark_pixels 105 17 24 16)
  start_dark=$(dark_pixels 97 25 208 16)
  ((time_dark >= $1 && start_dark >= $2)) ||
    fail "bold captions drawn regular: TIME SPEED $time_dark, 게 임 시 작 $start_dark dark pixels"
}

# frame_at S X0 Y0: the screen shows the game's frame at S screen pixels a frame pixel from
# (X0, Y0): the COUNT gauge's outline, the COUNT bar and the TIME bar's foot where they are, and
# black above the frame where it does not reach the screen's top.
frame_at() {
  shot
  local s=$1 x0=$2 y0=$3
  at() { echo $(($1 + s * $2 + s / 2)); }
  pixel_is "$(at "$x0" 512)" "$(at "$y0" 200)" 0 0 0 6 "COUNT gauge outline" &&
    pixel_is "$(at "$x0" 537)" "$(at "$y0" 200)" 0 255 189 8 "COUNT bar" &&
    pixel_is "$(at "$x0" 597)" "$(at "$y0" 360)" 198 24 82 8 "TIME bar" &&
    { ((y0 == 0)) || pixel_is $((x0 + 5)) $((y0 - 5)) 0 0 0 6 "the bar above the frame"; }
}

start_x
# A new prefix, or a copy of one that PELK_WINE_TEMPLATE names, made the same way and not used
# since (a copy costs a fraction of a second, wineboot many seconds of processor time).
if [ -n "${PELK_WINE_TEMPLATE:-}" ]; then
  cp -a "$PELK_WINE_TEMPLATE" "$PELK_WINEPREFIX" || fail "cannot copy the Wine prefix $PELK_WINE_TEMPLATE"
else
  "$WINE" wineboot -i >/dev/null 2>&1 </dev/null || fail "wineboot could not make a Wine prefix"
  # (Wine 8 makes a Windows 7, older than the game runs on)
  "$WINE" winecfg /v win10 >/dev/null 2>&1 </dev/null || fail "winecfg could not make it Windows 10"
  wineserver -w
fi
# One Wine server, with Wine's services, for the whole case, ended by the case. A server that
# ends with the last program of the prefix (Wine's default) ends the services about a second
# later and kills what then still runs, a program just started included: a case that starts a
# program again at once (play) raced that end, and lost (status 137, or no launcher). The
# services start here, and not with the case's first program, whose output they would hold.
wineserver -p >/dev/null 2>&1 </dev/null || fail "no Wine server for the prefix"
"$WINE" wineboot >/dev/null 2>&1 </dev/null || fail "wineboot could not start Wine's services"
SERVER=$(wine_server)
[ -n "$SERVER" ] || fail "no Wine server runs for the prefix"
# Wine links the user's Desktop, Documents, Downloads and the like to the home folder of the
# machine's user: the case's are folders of their own, inside the prefix, where nothing a
# program puts there reaches the machine's user and a listing of drive C: sees it.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [ -L "$link" ]; then rm "$link" && mkdir "$link" || fail "cannot make $link a folder"; fi
done
if [ -n "$package" ]; then
  # A packaged copy runs with the DLLs of its own folder and of the system alone.
  export PELK_WINE_PREFIX_DLLS=0
  # (a Unix path through drive_c, not the prefix's dosdevices/c:)
  winpath_u() { realpath -m "$("$WINE" winepath -u "$1" 2>/dev/null)"; }
  env_of() { "$WINE" cmd /c "echo %$1%" 2>/dev/null | tr -d '\r'; }
  profile=$(env_of USERPROFILE)
  downloads=$(winpath_u "$profile\\Downloads")
  [ -d "$downloads" ] || fail "no Downloads folder at $downloads"
  cp "$package" "$downloads/" || fail "cannot copy $package into $downloads"
  drive_c=$(realpath "$WINEPREFIX/drive_c")
  startmenu=$(winpath_u "$(env_of APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\pelk.lnk")
  # (the key of the user's installed programs, which Windows has and Wine makes on first use)
  "$WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' /f >/dev/null 2>&1 ||
    fail "cannot make the key of the user's installed programs"
  listing >"$WORK/before"
  registry >"$WORK/registry-before"
fi
case $kind in
  zip)
    (cd "$downloads" && unzip -q "${package##*/}") || fail "cannot unpack ${package##*/}"
    PELK=$(echo "$downloads"/pelk-*/pelk.exe)
    [ -f "$PELK" ] || fail "no pelk.exe in the unpacked folder: $(ls "$downloads")"
    ;;
  installer)
    installed=$(winpath_u "$(env_of LOCALAPPDATA)\\Programs\\pelk")
    PELK=$installed/pelk.exe
    ;;
esac

# The installer, started from the Downloads folder, installs silently into the folder it
# chooses, writing nothing outside it but the Start menu entry; its uninstall entry says what it
# installed.
install_silently() {
  (cd "$downloads" && "$WINE" "${package##*/}" /S) || fail "the installer failed"
  [ -f "$PELK" ] || fail "no pelk.exe in $installed after the installation"
  [ -f "$startmenu" ] || fail "no Start menu entry at $startmenu"
  only_installed
  uninstall_entry
}
case "${CASE#wine-}" in
  play | unzipped-play | installed-play)
    [ "$kind" = installer ] && install_silently
    start_wine_pelk
    own_dlls_only
    wait_for "$WAIT" "the launcher's Korean texts" korean_drawn
    keep launcher
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    keep game
    prepare_pushups
    # One push-up of 1 moves the top of the COUNT bar down one row: its white border at 67.
    pushup pixel_is 537 67 255 255 255 6 "the COUNT bar's white border one row lower"
    keep pushup
    xdotool mousemove 560 437 click 1
    expect_relaunched
    status_of "$FIRST" 0
    xdotool key space
    wait_for "$WAIT_START" "the new copy's game" frame_shown
    hold Escape "the new copy to end" gone "$NEW"
    if [ "$kind" = installer ]; then
      (cd "$downloads" && "$WINE" "${package##*/}" /S) || fail "the installation over the installed copy failed"
      over() {
        SEEN="changed: $(changed "$WORK/installed" | head -n 20 | tr '\n' ' ')"
        [ -z "$(changed "$WORK/installed")" ]
      }
      wait_for "$WAIT" "the installation over the installed copy to change no file's name" over
      uninstall_entry
    fi
    start_wine_pelk
    own_dlls_only
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    hold Escape "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    [ -z "$(pelk_pids)" ] || fail "a pelk.exe is still running: $(pelk_pids)"
    ;;
  session-end)
    start_wine_pelk
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    "$WINE" wineboot --end-session >/dev/null 2>&1
    wait_for "$WAIT" "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    grep -q "ending on the end of the session" "$WORK/pelk.log" ||
      fail "no orderly end: $(cat "$WORK/pelk.log")"
    ;;
  console)
    # Started from a console (console_parent.exe, beside the build's tests), as from a command
    # prompt: Ctrl+C pressed there, in the launcher and then in a game, ends the program in order.
    parent=$(dirname "$PELK")/tests/console_parent.exe
    [ -f "$parent" ] || fail "no $parent"
    program=$("$WINE" winepath -w "$PELK" 2>/dev/null)
    mkfifo "$WORK/presses"
    in_console() {
      PID=$(pelk_pids | head -n1)
      SEEN="pelk processes: $PID"
      [ -n "$PID" ]
    }
    for at in launcher game; do
      exec 8<>"$WORK/presses"  # each line written to it: a Ctrl+C
      "$WINE" "$parent" "$program" <"$WORK/presses" >"$WORK/pelk.log" 2>&1 8>&- &
      FIRST=$!
      wait_for "$WAIT_START" "pelk.exe started from the console" in_console
      wait_launcher "$PID"
      if [ "$at" = game ]; then
        xdotool key space
        wait_for "$WAIT_START" "the first frame of the game" frame_shown
      fi
      echo >&8
      wait_for "$WAIT" "the program to end on Ctrl+C in the $at" gone "$PID"
      exec 8>&-  # the console's program ends with the program's status
      status_of "$FIRST" 0
      grep -q "ending on Ctrl+C" "$WORK/pelk.log" ||
        fail "no orderly end on Ctrl+C in the $at: $(cat "$WORK/pelk.log")"
    done
    ;;
  commandline)
    # (Windows ends a printed line with CR LF.)
    out=$("$WINE" "$PELK" --version 2>"$WORK/err" | tr -d '\r')
    [ $? -eq 0 ] && [ "$out" = "pelk 1.1" ] && [ ! -s "$WORK/err" ] ||
      fail "--version printed \"$out\" and \"$(cat "$WORK/err")\""
    help=$("$WINE" "$PELK" --help | tr -d '\r')
    grep -q -- "--version" <<<"$help" || fail "--help does not list --version"
    # It speaks of Windows, and of no other system's desktop.
    ! grep -Eiq "x11|wayland|linux|qt6-" <<<"$help" && grep -q "Windows 10" <<<"$help" ||
      fail "--help speaks of another system: $help"
    # and of the oldest Windows the game runs on, the one the installer requires
    grep -q "Windows 10 from version 1703 on" <<<"$help" ||
      fail "--help does not name the oldest Windows (Windows 10 version 1703): $help"
    "$WINE" "$PELK" --no-such-option >"$WORK/out" 2>"$WORK/err"
    rc=$?
    [ "$rc" -eq 2 ] && [ "$(wc -l <"$WORK/err")" -eq 1 ] && [ ! -s "$WORK/out" ] ||
      fail "an unknown option: status $rc, stderr \"$(cat "$WORK/err")\""
    ;;
  record)
    recordings=$WORK/기록
    mkdir -p "$recordings"
    (cd "$recordings" && exec "$WINE" "$PELK" --record 게임.rec) >"$WORK/pelk.log" 2>&1 &
    FIRST=$!
    wait_launcher "$FIRST"
    xdotool key space
    wait_for "$WAIT_START" "the first frame of the game" frame_shown
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    prepare_pushups
    pushup pixel_is 537 67 255 255 255 6 "the COUNT bar's white border one row lower"
    hold Escape "the program to end" gone "$FIRST"
    status_of "$FIRST" 0
    recorded() {
      SEEN="in the folder: $(ls -A "$recordings" | tr '\n' ' ')"
      [ -s "$recordings/게임.rec" ] && [ "$(ls -A "$recordings" | wc -l)" -eq 1 ]
    }
    wait_for "$WAIT" "the recording, alone in its folder" recorded
    passes=$(tr -d '\r' <"$recordings/게임.rec" | sed -n 's/^passes //p')
    [ -n "$passes" ] || fail "no passes in the recording: $(head -c 300 "$recordings/게임.rec")"
    out=$(cd "$recordings" && "$WINE" "$PELK" --timedemo 게임.rec 2>"$WORK/pelk.log" | tr -d '\r')
    rc=$?
    [ "$rc" -eq 0 ] || fail "--timedemo ended with status $rc: $(cat "$WORK/pelk.log")"
    grep -Eq "^timedemo: $passes passes in [0-9.]+ s" <<<"$out" || fail "--timedemo printed: $out"
    ;;
  installed-wizard)
    # A folder with spaces and Korean letters in its name, in a folder the installation makes.
    target="$profile\\내 게임\\pelk 새 폴더"
    installed=$(winpath_u "$target")
    PELK=$installed/pelk.exe
    # (the game it starts writes where the installer does)
    (cd "$downloads" && exec "$WINE" "${package##*/}") >"$WORK/pelk.log" 2>&1 &
    SETUP=$!
    wait_for "$WAIT_START" "the installer's folder page" wizard_shown
    # The page opens with its folder's name chosen in the box: typing replaces it. (xdotool
    # types a letter that the keyboard lacks through a key it maps for the moment; on a busy
    # machine one can get lost, and the name is typed again.)
    folder_typed() {
      xdotool key ctrl+a
      xdotool type --delay 40 "$target"
      printf '%s' "<nothing copied>" | xclip -selection clipboard -i 2>/dev/null
      xdotool key ctrl+a ctrl+c
      poll 5 clipboard_changed
      local got
      got=$(xclip -o -selection clipboard 2>/dev/null)
      SEEN="the folder box holds \"$got\", want \"$target\""
      [ "$got" = "$target" ]
    }
    wait_for "$WAIT" "the folder typed on the folder page" folder_typed
    shot
    keep wizard-folder
    xdotool key Return  # Install
    # The wizard's last page shows its picture down its left side, dark blue.
    finish_page() {
      shot
      local blue
      blue=$("$CONVERT" "$WORK/shot.png" -crop "150x250+$((LX + 10))+$((LY + 40))" +repage \
        -depth 8 txt:- | awk -F'[(),]' 'NR > 1 && $5 >= 60 && $3 < 40 && $4 < 40 { n++ } END { print n + 0 }')
      SEEN="$blue dark blue pixels of 37500 where the last page's picture is"
      ((blue >= 10000))
    }
    wait_for "$WAIT_START" "the installer's last page" finish_page
    keep wizard-finish
    xdotool key Return  # Finish, with "Run pelk" ticked
    wait_for "$WAIT" "the installer to end" gone "$SETUP"
    status_of "$SETUP" 0
    [ -f "$PELK" ] || fail "no pelk.exe in $installed"
    [ -f "$startmenu" ] || fail "no Start menu entry at $startmenu"
    only_installed
    uninstall_entry
    started() {
      FIRST=$(pelk_pids | head -n1)
      SEEN="pelk processes: $FIRST"
      [ -n "$FIRST" ]
    }
    wait_for "$WAIT_START" "the game the installer's last page starts" started
    wait_launcher "$FIRST"
    own_dlls_only
    wait_for "$WAIT" "the launcher's Korean texts" korean_drawn
    keep launcher
    start_game
    keep game
    hold Escape "the program to end" gone "$FIRST"
    ;;
  no-korean-font)
    # The launcher says that its Korean letters show as empty boxes, and which of Windows' own
    # fonts to add: no package of another system.
    start_wine_pelk
    warned() {
      SEEN="the program says: $(cat "$WORK/pelk.log")"
      grep -q "Korean letters" "$WORK/pelk.log"
    }
    wait_for "$WAIT" "the warning that no font has the Korean letters" warned
    warning=$(grep "Korean letters" "$WORK/pelk.log")
    ! grep -Eiq "fonts-|apt|debian|package" <<<"$warning" && grep -q "Windows" <<<"$warning" ||
      fail "the warning speaks of another system: $warning"
    shot
    keep launcher
    ;;
  no-bold-face)
    # The fonts Wine took from the machine are those folders' alone.
    external=$("$WINE" reg query 'HKCU\Software\Wine\Fonts\External Fonts' 2>/dev/null | tr -d '\r')
    grep -q 'baekmuk\\gulim\.ttf$' <<<"$external" || fail "Wine has no Baekmuk Gulim: $external"
    others=$(grep 'REG_SZ' <<<"$external" | grep -Eiv '(baekmuk|dejavu)\\[^\\]+$')
    [ -z "$others" ] || fail "Wine has fonts from elsewhere: $others"
    start_wine_pelk
    wait_for "$WAIT" "the launcher's Korean texts" korean_drawn
    keep launcher
    # The bold captions come out bold in Baekmuk Gulim, thickened: TIME SPEED at 9 points with
    # 155 dark pixels of 1785 here, drawn regular 118; 게 임 시 작 at 12 points 319 of 2425,
    # regular 261.
    captions_bold 138 290
    ;;
  installed-old-windows)
    # The installer on each Windows of the table: "refuses" on one older than the game runs on
    # (silently with a status that says so, otherwise with one sentence in a message box, the
    # same on each, naming the oldest Windows; it writes nothing), "installs" from Windows 10
    # version 1703 (build 15063) on. A Windows 10 build is its number in the registry, which
    # Wine reports to programs as their Windows' (winecfg's Windows 10 is build 18362).
    sentence=""
    for row in "10 installs" "10.15063 installs" "10.14393 refuses" "8.1 refuses"; do
      windows=${row% *}
      case $windows in
        8.1) want="6.3.9600" ;;
        10) want="10.0.18362" ;;
        *) want="10.0.${windows#10.}" ;;
      esac
      "$WINE" winecfg /v "$([ "$windows" = 8.1 ] && echo win81 || echo win10)" >/dev/null 2>&1 </dev/null ||
        fail "winecfg could not make it Windows $windows"
      if [ "$windows" != "${windows#10.}" ]; then
        for value in CurrentBuild CurrentBuildNumber; do
          "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v "$value" \
            /d "${windows#10.}" /f >/dev/null 2>&1 </dev/null || fail "cannot set $value to ${windows#10.}"
        done
      fi
      seen=$("$WINE" cmd /c ver 2>/dev/null </dev/null | tr -d '\r' | grep -o '[0-9][0-9.]*' | tail -n 1)
      [ "$seen" = "$want" ] || fail "Windows $windows: the programs see Windows $seen, not $want"
      log "Windows $seen: the installer ${row#* }"
      if [ "${row#* }" = installs ]; then
        install_silently
        uninstall
        listing >"$WORK/before"  # (with the uninstaller's copy of itself left in Temp)
        continue
      fi
      (cd "$downloads" && "$WINE" "${package##*/}" /S) && fail "the installer ran on Windows $seen"
      [ -z "$(changed "$WORK/before")" ] || fail "the refused installer wrote: $(changed "$WORK/before")"
      # (Wine's trace of its message boxes names each one's text; the message box copies nothing)
      (cd "$downloads" && WINEDEBUG=-all,+msgbox exec "$WINE" "${package##*/}") >"$WORK/setup.log" 2>&1 &
      SETUP=$!
      wait_for "$WAIT_START" "the installer's message box" wizard_shown
      # A message box, not the wizard: a small window with the red stop sign before its sentence
      # (which a screenshot shows).
      refusal() {
        shot
        local red
        red=$("$CONVERT" "$WORK/shot.png" -crop "60x${HEIGHT}+$LX+$LY" +repage -depth 8 txt:- |
          awk -F'[(),]' 'NR > 1 && $3 > 180 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }')
        SEEN="the installer's window is ${WIDTH}x$HEIGHT, with $red red pixels at its left"
        ((HEIGHT < 200 && red >= 100))
      }
      wait_for "$WAIT" "the installer's message box" refusal
      shot
      keep "refusal-$windows"
      xdotool key Return
      wait_for "$WAIT" "the installer to end" gone "$SETUP"
      wait "$SETUP" && fail "the installer ended with status 0 on Windows $seen"
      [ -z "$(changed "$WORK/before")" ] || fail "the refused installer wrote: $(changed "$WORK/before")"
      texts=$(sed -n 's/.*MSGBOX_OnInit L"\(.*\)"\r*$/\1/p' "$WORK/setup.log")
      [ "$(wc -l <<<"$texts")" -eq 1 ] && [[ $texts =~ ^[^.]*Windows\ 10\ version\ 1703[^.]*\.$ ]] ||
        fail "on Windows $seen the installer said, in its message boxes: ${texts:-nothing}"
      [ -z "$sentence" ] || [ "$texts" = "$sentence" ] ||
        fail "on Windows $seen the installer said \"$texts\", before \"$sentence\""
      sentence=$texts
    done
    ;;
  large-screen)
    report=$WORK/passes.txt
    PELK_PASS_REPORT=$("$WINE" winepath -w "$report" 2>/dev/null)
    export PELK_PASS_REPORT
    # The presenter the game is to take: the GPU one only where a DRI render node opens.
    want=cpu
    for node in /dev/dri/renderD*; do [ -r "$node" ] && [ -w "$node" ] && want=gpu; done
    xdotool mousemove 5 5
    start_wine_pelk
    launcher_centred
    wait_for "$WAIT" "the launcher's Korean texts" korean_drawn
    keep launcher
    # Bold captions: NanumGothic's bold, which Wine draws with about twice the dark pixels of
    # its regular (TIME SPEED at 9 points: 159 of 1785 here, regular 81; 게 임 시 작 at 12
    # points: 279 of 2425, regular 188).
    captions_bold 120 235
    xdotool key space
    wait_for "$WAIT_START" "the game window" game_visible
    presenter_reported() {
      SEEN="the pass report: $(tail -n 2 "$report" 2>/dev/null | tr '\n' ' ')"
      tr -d '\r' 2>/dev/null <"$report" | grep -q ": presenter $want\$"
    }
    wait_for "$WAIT_START" "the pass report to name the $want presenter" presenter_reported
    wait_for "$WAIT" "the frame over the whole screen" frame_at 2 0 32
    wait_for "$WAIT" "the keyboard focus on the game" game_focused
    keep game
    played() {
      local n
      n=$(sed -n 's/^pelk [0-9]*: passes \([0-9]*\) at .*/\1/p' "$report" | tail -n 1)
      SEEN="${n:-no} passes reported"
      ((${n:-0} >= $1))
    }
    wait_for 90 "thirty seconds of play" played 1800
    xdotool key alt+Return
    wait_for "$WAIT" "the frame unscaled in a 640 x 480 window" frame_at 1 320 272
    keep window
    xdotool key alt+Return
    wait_for "$WAIT" "the frame over the whole screen again" frame_at 2 0 32
    keep full
    # MENU, at frame pixel (560, 437).
    xdotool mousemove 1121 907 click 1
    expect_relaunched
    status_of "$FIRST" 0
    launcher_centred
    xdotool key space
    wait_for "$WAIT_START" "the new copy's game" game_visible
    hold Escape "the new copy to end" gone "$NEW"
    ;;
  prompt)
    parent=$(dirname "$PELK")/tests/console_parent.exe
    [ -f "$parent" ] || fail "no $parent"
    program=$("$WINE" winepath -w "$PELK" 2>/dev/null)
    # (The console ends a line with CR LF, and the text holds the console's lines alone.)
    out=$("$WINE" "$parent" --prompt "$program" --version </dev/null 2>"$WORK/err" | tr -d '\r')
    [ "$out" = "pelk 1.1" ] || fail "--version showed \"$out\" in the console ($(cat "$WORK/err"))"
    "$WINE" "$parent" --prompt "$program" --help </dev/null | grep -q -- "--version" ||
      fail "--help shows no --version in the console"
    out=$("$WINE" "$parent" --prompt "$program" --no-such-option </dev/null | tr -d '\r')
    rc=${PIPESTATUS[0]}
    [ "$rc" -eq 2 ] && grep -q "unknown option" <<<"$out" ||
      fail "an unknown option: status $rc, the console shows \"$out\""
    ;;
  *) fail "no such case" ;;
esac

[ "$kind" = installer ] && [ "$CASE" != wine-installed-old-windows ] && uninstall
[ "$(wine_server)" = "$SERVER" ] || fail "the prefix's Wine server $SERVER ended during the case"
end_wine
wait_for "$WAIT" "every Wine process of this prefix to end" no_wine_left
log "passed"
