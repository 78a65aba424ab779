# shellcheck shell=bash
# Shared by the end-to-end scripts: the real pelk binary on its own Xvfb screen with a small
# window manager, driven only from outside with xdotool and checked through screenshots of the
# root window and the processes it leaves.
#
# Every step waits for the condition it needs, up to a deadline, and a failure says what was
# awaited and what was seen last. A step that succeeds returns as soon as its condition holds.
# The deadlines are generous for a sanitizer build on two busy cores, and grow with the load:
# each is multiplied by the machine's slowness (below) while the step waits. The case as a whole
# has a deadline of its own (E2E_DEADLINE), below CTest's limit for it: past it, the step that is
# waiting fails and says what it waited for, so that CTest never ends a case that could still
# say why.
#
#   . lib.sh PELK_BINARY CASE     then start_x, start_pelk and the steps below
#
# Needs Xvfb, evilwm, xdotool, xwd, xprop, xwininfo, xclip and ImageMagick (./test.sh installs
# them).
PELK=$1
CASE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelk-e2e-$CASE.XXXXXX")
# Every process this case starts carries its name, relaunched copies too: how pelk_pids tells
# ours from those of cases running beside it, whose X server may have the display number ours
# had once it has ended.
export PELK_E2E_RUN=$WORK
CONVERT=/usr/bin/convert  # the real ImageMagick; other convert commands may be on PATH
PIDS=()
SEEN=""                     # what the last awaited condition saw, for the failure message
SIZE=${E2E_SIZE:-640x480}  # of the X screen
# How long a step may wait on an idle machine, in seconds (multiplied by slowness).
WAIT_START=${E2E_WAIT_START:-60}  # a program or a window to appear
WAIT=${E2E_WAIT:-30}              # anything else
# The whole case, in seconds from here (tests/e2e/CMakeLists.txt sets it below CTest's TIMEOUT).
DEADLINE=${E2E_DEADLINE:-1080}

log() { echo "[$CASE] $*"; }

cleanup() {
  local pid
  for pid in $(pelk_pids) "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in $(pelk_pids) "${PIDS[@]}"; do
    wait_gone "$pid" 5 || kill -9 "$pid" 2>/dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  log "FAILED: $*"
  # The screen as it is now, and the last screenshot a check looked at.
  local keep="${E2E_ARTIFACTS:-${TMPDIR:-/tmp}}/pelk-e2e-$CASE-failure"
  if [ -n "${DISPLAY:-}" ] && xwd -root -silent 2>/dev/null | "$CONVERT" xwd:- "$keep-now.png" 2>/dev/null; then
    log "screen saved: $keep-now.png"
  fi
  [ -f "$WORK/shot.png" ] && cp "$WORK/shot.png" "$keep-checked.png" && log "checked screenshot saved: $keep-checked.png"
  [ -s "$WORK/pelk.log" ] && sed 's/^/  pelk: /' "$WORK/pelk.log"
  # Where each of our programs is now, if a debugger is at hand.
  local pid
  if command -v gdb >/dev/null; then
    for pid in $(pelk_pids); do
      gdb -p "$pid" -batch -ex 'thread 1' -ex 'bt 25' 2>/dev/null >"$keep-stack-$pid.txt"
      log "stack of process $pid:"
      grep '^#' "$keep-stack-$pid.txt" | sed 's/^/  /'
    done
  fi
  exit 1
}

now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }
CASE_END=$(($(now_ms) + DEADLINE * 1000))

# The machine's slowness, SLOWNESS: how many runnable tasks the load average counts for each
# processor this case may run on (nproc: those of its CPU affinity, as taskset leaves it),
# rounded up, at least 1 and at most E2E_MAX_SLOWNESS (default 8). Read anew as a step waits,
# so that a step's deadline grows when the load rises while it waits. (E2E_LOADAVG: another
# file in the form of /proc/loadavg, for the harness's own test.)
MAX_SLOWNESS=${E2E_MAX_SLOWNESS:-8}
CPUS=$(nproc)
slowness() {
  local load
  read -r load _ <"${E2E_LOADAVG:-/proc/loadavg}"
  load=${load%.*}  # whole tasks; the fraction would at most add one
  SLOWNESS=$(((load + CPUS) / CPUS))
  ((SLOWNESS <= MAX_SLOWNESS)) || SLOWNESS=$MAX_SLOWNESS
}
# scaled SECONDS: SECONDS times the slowness now, but no later than the case's deadline: for a
# command that is given its own time limit.
scaled() {
  slowness
  local t=$(($1 * SLOWNESS)) left=$(((CASE_END - $(now_ms)) / 1000))
  ((left > 0)) || left=1
  echo $((t < left ? t : left))
}

# poll SECONDS COMMAND...: true as soon as COMMAND succeeds, false once SECONDS times the
# slowness have passed (POLLED says how long it waited and why it stopped), at the case's
# deadline, or at once when COMMAND returns 2 (it will never succeed).
poll() {
  local t=$1 start
  start=$(now_ms)
  shift
  local rc now most=1
  while :; do
    "$@"
    rc=$?
    ((rc == 0)) && return 0
    now=$(now_ms)
    slowness
    ((SLOWNESS > most)) && most=$SLOWNESS
    POLLED="$(((now - start) / 1000)) s ($t s for an idle machine, times a slowness of $most"
    ((rc == 2)) && POLLED="$POLLED; stopped: it can no longer hold)" && return 1
    ((now >= CASE_END)) && POLLED="$POLLED; cut short by the case's deadline of $DEADLINE s)" &&
      return 1
    ((now - start >= t * most * 1000)) && POLLED="$POLLED)" && return 1
    sleep 0.05
  done
}

# wait_for SECONDS WHAT COMMAND...: waits for COMMAND to succeed; otherwise fails saying what was
# awaited, how long, and what COMMAND last put in SEEN.
wait_for() {
  local t=$1 what=$2
  shift 2
  SEEN=""
  poll "$t" "$@" || fail "waited $POLLED for $what; last seen: ${SEEN:-nothing}"
}

# Our own X server, on a display number it picks itself, with a window manager running on it.
# Servers of other tests start at the same moment and may race us for a number, or a server
# may come up unusable: a start that does not give a working screen is tried again.
start_x() {
  local try
  for try in 1 2 3 4 5; do
    try_x && return 0
    log "the X server or its window manager did not come up (try $try): $SEEN"
    stop_x
  done
  fail "no X server with a window manager after 5 tries: $SEEN"
}
try_x() {
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 "${SIZE}x24" -nolisten tcp 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB=$!
  PIDS+=("$XVFB")
  SEEN=""
  poll "$WAIT_START" x_numbered || return 1
  DISPLAY=":$(head -n1 "$WORK/display")"
  export DISPLAY
  poll "$WAIT_START" x_answers || return 1
  evilwm -fn fixed -bw 0 >"$WORK/wm.log" 2>&1 &
  WM=$!
  PIDS+=("$WM")
  poll "$WAIT_START" wm_running || return 1
  # The program is to show itself on this X server, not on the desktop running the tests:
  # no Wayland compositor unless a case names one (E2E_WAYLAND_DISPLAY).
  unset QT_QPA_PLATFORM SDL_VIDEODRIVER WAYLAND_DISPLAY
  [ -n "${E2E_WAYLAND_DISPLAY:-}" ] && export WAYLAND_DISPLAY=$E2E_WAYLAND_DISPLAY
  export XDG_RUNTIME_DIR=$WORK/xdg
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}
stop_x() {
  local pid keep=()
  for pid in ${WM:-} ${XVFB:-}; do
    kill "$pid" 2>/dev/null
    wait_gone "$pid" 5 || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  # Forget them, so that the clean-up never signals a number the system has given to another.
  for pid in "${PIDS[@]}"; do
    [ "$pid" = "${WM:-}" ] || [ "$pid" = "${XVFB:-}" ] || keep+=("$pid")
  done
  PIDS=("${keep[@]}")
  unset DISPLAY
}
x_numbered() {
  SEEN="Xvfb ended: $(tail -n 3 "$WORK/xvfb.log" | tr '\n' ' ')"
  alive "$XVFB" || return 2
  test -s "$WORK/display"
}
x_answers() {
  SEEN="Xvfb on $DISPLAY does not answer: $(tail -n 3 "$WORK/xvfb.log" | tr '\n' ' ')"
  alive "$XVFB" || return 2
  xprop -root >/dev/null 2>&1
}
wm_running() {
  SEEN="Xvfb ended: $(tail -n 3 "$WORK/xvfb.log" | tr '\n' ' ')"
  alive "$XVFB" || return 2
  SEEN="evilwm ended: $(cat "$WORK/wm.log")"
  alive "$WM" || return 2
  SEEN="evilwm has not taken the screen"
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# The longest recording a game may have, on stdout: 24 hours of passes (5,184,000) of a game
# whose time stands still.
longest_recording() {
  printf 'recording 1\nsettings 0 1\npass 5184000\npasses 5184000\nend signal\n'
  echo "state pass=5184000 pushcount=0 timecount=0 pose=1 movestep=10 spritex=200 spritey=130 endframes=0 pulse=250 pulsefalling=1 mousex=320 mousey=240"
  echo "frame none"
}

# run_pids NAME: the processes named NAME that this case started, marked by PELK_E2E_RUN in
# their environment, which relaunched copies inherit (other cases run beside it, and an X server
# of theirs may have the number our display had).
run_pids() {
  local pid
  for pid in $(pgrep -x "$1"); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "PELK_E2E_RUN=$WORK" &&
      echo "$pid"
  done
}

# The pelk processes this case started.
pelk_pids() {
  [ -n "${DISPLAY:-}" ] || return 0
  run_pids pelk
}

alive() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; }
gone() { ! alive "$1"; }

# wait_gone PID SECONDS: true once the process has ended.
wait_gone() { poll "$2" gone "$1"; }

start_pelk() {
  "$PELK" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
  wait_launcher "$FIRST"
}

# launcher_ready PID: true once PID's launcher window is mapped and holds the keyboard focus;
# sets WID and LX LY (its client origin).
launcher_ready() {
  WID=$(xdotool search --all --onlyvisible --pid "$1" --name "Luncher" 2>/dev/null | head -n1)
  SEEN="no visible launcher window of process $1"
  if [ -z "$WID" ]; then
    alive "$1" || { SEEN="process $1 ended with no launcher"; return 2; }
    return 1
  fi
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null)
  SEEN="launcher $WID mapped, keyboard focus on ${focus:-none}"
  [ "$focus" = "$WID" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  LX=$X
  LY=$Y
}

wait_launcher() {
  wait_for "$WAIT_START" "the launcher of process $1" launcher_ready "$1"
  LPID=$1
}

# A screenshot of the whole screen into $WORK/shot.png. xwd gives up when a window goes away
# while it looks at the windows' colour maps; it is simply taken again.
shot() { poll "$WAIT" capture || fail "no screenshot could be taken: $(cat "$WORK/xwd.log")"; }
capture() {
  xwd -root -silent 2>"$WORK/xwd.log" >"$WORK/shot.xwd" &&
    "$CONVERT" xwd:"$WORK/shot.xwd" "$WORK/shot.png" 2>>"$WORK/xwd.log"
}

# pixel_of FILE X Y: "r g b" of a pixel of a picture file.
pixel_of() {
  "$CONVERT" "$1" -format '%[fx:int(255*p{'"$2,$3"'}.r+.5)] %[fx:int(255*p{'"$2,$3"'}.g+.5)] %[fx:int(255*p{'"$2,$3"'}.b+.5)]' info:
}
# "r g b" of a pixel of the last screenshot.
pixel() { pixel_of "$WORK/shot.png" "$1" "$2"; }

# A signature of the W x H rectangle at (X, Y) of the last screenshot.
region() { "$CONVERT" "$WORK/shot.png" -crop "$3x$4+$1+$2" +repage -format '%#' info:; }

# pixel_is X Y R G B [TOLERANCE] [WHAT]: true if the pixel of the last screenshot is within
# TOLERANCE of the colour; records what it saw in SEEN.
pixel_is() {
  local got r g b tol=${6:-6}
  got=$(pixel "$1" "$2")
  read -r r g b <<<"$got"
  SEEN="${7:-pixel} at ($1,$2) is $got, want $3 $4 $5"
  ((r >= $3 - tol && r <= $3 + tol && g >= $4 - tol && g <= $4 + tol && b >= $5 - tol && b <= $5 + tol))
}

# shows COMMAND...: takes a screenshot and tests it with COMMAND.
shows() { shot && "$@"; }

# expect_pixel X Y R G B [TOLERANCE] [WHAT]: the screen shows it now, or within the deadline.
expect_pixel() { wait_for "$WAIT" "${7:-pixel} at ($1,$2) to be $3 $4 $5" shows pixel_is "$@"; }

# Launcher-relative click: moves there, waits until the launcher holds the focus, clicks.
click_at() {
  xdotool mousemove $((LX + $1)) $((LY + $2))
  wait_for "$WAIT" "the keyboard focus on the launcher" launcher_ready "$LPID"
  xdotool click 1
}

# The text of the box at launcher pixel (x, y) is TEXT: read through the clipboard.
text_is() {
  printf '%s' "<nothing copied>" | xclip -selection clipboard -i 2>/dev/null
  click_at "$1" "$2"
  xdotool key ctrl+a ctrl+c
  local got
  poll 5 clipboard_changed
  got=$(xclip -o -selection clipboard 2>/dev/null)
  SEEN="the box at ($1,$2) holds \"$got\", want \"$3\""
  [ "$got" = "$3" ]
}
clipboard_changed() { [ "$(xclip -o -selection clipboard 2>/dev/null)" != "<nothing copied>" ]; }
expect_text() { wait_for "$WAIT" "the box at ($1,$2) to hold \"$3\"" text_is "$@"; }

# set_text X Y TEXT: replaces the text of the box at launcher pixel (x, y) and checks it took.
set_text() {
  click_at "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 30 "$3"
  expect_text "$1" "$2" "$3"
}

# The id of the game view's window "Form1" (nothing while there is none).
game_window() { xwininfo -root -tree 2>/dev/null | awk '/"Form1"/ {print $1; exit}'; }

# True while the game view's window is mapped and covers the whole screen; sets GID.
game_visible() {
  GID=$(game_window)
  SEEN="no game window"
  [ -n "$GID" ] || return 1
  local info
  info=$(xwininfo -id "$GID" 2>/dev/null)
  SEEN="game window: $(grep -E 'Map State|geometry' <<<"$info" | tr -s ' \n' ' ')"
  grep -q 'Map State: IsViewable' <<<"$info" && grep -q -- "-geometry ${SIZE}+0+0" <<<"$info"
}

# The first frame of a game is on the screen: the COUNT gauge's outline and both full bars.
# (Coordinates of the 640 x 480 screen.)
frame_shown() {
  game_visible || return 1
  shot
  gauges_shown
}
# The last screenshot shows the COUNT gauge's outline and both full bars.
gauges_shown() {
  pixel_is 512 200 0 0 0 6 "COUNT gauge outline" &&
    pixel_is 537 200 0 255 189 8 "COUNT bar" &&
    pixel_is 597 200 198 24 82 8 "TIME bar"
}

# The game window holds the keyboard focus: keys typed from now on go to the game.
game_focused() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null)
  SEEN="keyboard focus on ${focus:-none}, game window ${GID:-none}"
  [ -n "$GID" ] && [ -n "$focus" ] && ((focus == GID))
}

# Starts the game from the launcher (게 임 시 작) with the pointer at (X, Y) (default 325, 245,
# on the sprite) and waits until its first frame is on the screen and it holds the keyboard.
start_game() {
  click_at 232 24
  xdotool mousemove "${1:-325}" "${2:-245}"
  wait_for "$WAIT_START" "the first frame of the game" frame_shown
  wait_for "$WAIT" "the keyboard focus on the game" game_focused
}

# The cursor square (10 x 10, colour RGB(p, p, 200), p pulsing from 100 to 255) covers (X, Y).
cursor_at() {
  local r g b
  read -r r g b <<<"$(pixel "$1" "$2")"
  SEEN="($1,$2) is $r $g $b, not the cursor square"
  ((r >= 95 && g >= 95 && r - g <= 8 && g - r <= 8 && b >= 194 && b <= 210))
}

# The pointer moves to (X, Y) and the game shows its cursor square there: every mouse event sent
# before has been handled by then.
move_and_sync() {
  xdotool mousemove "$1" "$2"
  wait_for "$WAIT" "the cursor square at ($1,$2)" shows cursor_at $(($1 + 5)) $(($2 + 5))
}

# The sprite stands at (200, 130) once it has glided into place; its two poses are told apart by
# this rectangle (the pointer must be elsewhere). A script whose screen shows the frame scaled
# defines sprite() again for where it shows it.
sprite() { region 200 130 140 243; }
sprite_is() { shot && SPRITE=$(sprite) && SEEN="sprite $SPRITE" && [ "$SPRITE" = "$1" ]; }
sprite_not() { shot && SPRITE=$(sprite) && SEEN="sprite $SPRITE" && [ "$SPRITE" != "$1" ]; }
sprite_rests() {
  local a
  shot
  a=$(sprite)
  shot
  SPRITE=$(sprite)
  SEEN="sprite $a, then $SPRITE"
  [ "$a" = "$SPRITE" ]
}

# hold KEY WHAT COMMAND...: holds KEY down until the game shows COMMAND to hold, then lets go.
hold() {
  local key=$1 what=$2
  shift 2
  xdotool keydown "$key"
  SEEN=""
  if ! poll "$WAIT" "$@"; then
    xdotool keyup "$key"
    fail "held $key for $POLLED waiting for $what; last seen: ${SEEN:-nothing}"
  fi
  xdotool keyup "$key"
}

# Push-ups, each key held until the game has shown that it saw it. prepare_pushups moves the
# pointer off the sprite, waits for the sprite to rest, and presses Left once (no push-up: no
# Right before it) so that both poses are known: POSE1 and POSE2.
prepare_pushups() {
  move_and_sync 20 440
  wait_for "$WAIT" "the sprite to stand still" sprite_rests
  POSE1=$SPRITE
  hold Left "the sprite's second pose" sprite_not "$POSE1"
  POSE2=$SPRITE
}
# pushup [COMMAND...]: Right until the first pose shows, then Left until COMMAND holds (by default:
# until the second pose shows). For the last push-up of a game, pushup_until_seen.
pushup() {
  hold Right "the sprite's first pose" sprite_is "$POSE1"
  if [ $# -eq 0 ]; then
    hold Left "the sprite's second pose" sprite_is "$POSE2"
  else
    hold Left "$*" shows "$@"
  fi
}

# pushup_until_seen PICTURE X Y: the push-up that ends the game, Left held until PICTURE shows at
# (X, Y) (picture_seen), the picture's pixels read before the push-up begins.
pushup_until_seen() {
  picture_load "$1"
  hold Right "the sprite's first pose" sprite_is "$POSE1"
  hold Left "$1 at ($2,$3)" picture_seen "$@"
}

# picture_seen PICTURE X Y [SECONDS]: a picture of gamedata/images is on the screen at (X, Y): a
# few of its pixels, as RGB565 shows them. Watches the screen (pelk-xcheck seen) for up to SECONDS
# (default $WAIT) and is true as soon as one screenshot shows the picture, so that a picture the
# game shows for a moment only is caught on a busy machine too, where screenshots taken one by one
# can miss it.
declare -A PICTURE_SAMPLES
picture_seen() {
  local ix iy r g b args=()
  picture_load "$1"
  while read -r ix iy r g b; do
    ((r < 8 && g < 4 && b < 8)) && continue  # the key colour: not drawn
    args+=($(($2 + ix)) $(($3 + iy)) "$r" "$g" "$b")
  done <<<"${PICTURE_SAMPLES[$1]}"
  SEEN="$1: $("$XCHECK" seen "$(scaled "${4:-$WAIT}")" 9 "${args[@]}" 2>&1)"
}
# picture_load PICTURE: reads the pixels picture_seen looks for, once; a case loads a picture the
# game shows only for a moment before it can appear.
picture_load() {
  [ -n "${PICTURE_SAMPLES[$1]:-}" ] ||
    PICTURE_SAMPLES[$1]=$(picture_samples "$(dirname "$PELK")/gamedata/images/$1")
}
# "x y r g b" lines of a picture file at 3/10, 1/2 and 7/10 of its width and height.
picture_samples() {
  local w h ix iy
  read -r w h <<<"$("$CONVERT" "$1" -format '%w %h' info:)"
  for ix in $((w * 3 / 10)) $((w / 2)) $((w * 7 / 10)); do
    for iy in $((h * 3 / 10)) $((h / 2)) $((h * 7 / 10)); do
      echo "$ix $iy $(pixel_of "$1" "$ix" "$iy")"
    done
  done
}

# pointer_is visible|hidden: the X server shows the pointer so (asks $XCHECK, pelk-xcheck).
pointer_is() {
  SEEN=$("$XCHECK" pointer 2>&1)
  [ "$SEEN" != "${SEEN#pointer $1}" ]
}

# The first process shows a message box (a window titled "pelk").
box_shown() {
  SEEN="no message box"
  xdotool search --all --onlyvisible --pid "$FIRST" --name '^pelk$' >/dev/null 2>&1
}

# After the first process ended: exactly one new pelk process on our display, with a launcher.
expect_relaunched() {
  wait_for "$WAIT_START" "the first process to end" gone "$FIRST"
  wait_for "$WAIT_START" "a new pelk process" new_process
  wait_launcher "$NEW"
  local others
  others=$(pelk_pids | grep -vx "$FIRST" | wc -l)
  [ "$others" -eq 1 ] || fail "expected one new pelk process, found $others"
}
new_process() {
  NEW=$(pelk_pids | grep -vx "$FIRST" | head -n1)
  SEEN="pelk processes: $(pelk_pids | tr '\n' ' ')"
  [ -n "$NEW" ]
}

# The first process ended and started no other. (A relaunch starts the new process before the
# old one ends, so none can appear later.)
expect_ended_alone() {
  wait_for "$WAIT_START" "the program to end" gone "$FIRST"
  [ -z "$(pelk_pids)" ] || fail "a new pelk process was started: $(pelk_pids)"
}

# --- Descriptors: a start with nothing inherited, and what a process holds ---
# start_pelk_bare [LIMIT [ARGUMENT...]]: as start_pelk, but the program inherits no descriptor
# besides 0-2 (the harness may hold others) and, given LIMIT, may have at most LIMIT open.
start_pelk_bare() {
  start_bare "$@"
  wait_launcher "$FIRST"
}
# start_bare [LIMIT [ARGUMENT...]]: the same start, waiting for nothing; FIRST is the process.
start_bare() {
  python3 -c '
import os, resource, sys
os.closerange(3, 1 << 20)
if sys.argv[2]:
    resource.setrlimit(resource.RLIMIT_NOFILE, (int(sys.argv[2]), int(sys.argv[2])))
os.execv(sys.argv[1], sys.argv[1:2] + sys.argv[3:])' "$PELK" "${1:-}" "${@:2}" >"$WORK/pelk.log" 2>&1 &
  FIRST=$!
}
# descriptors PID: what PID's open descriptors are, one a line, sorted, with the numbers of
# sockets and pipes left out ("socket", "pipe", "anon_inode:[eventfd]", a file's path).
descriptors() {
  local fd
  for fd in /proc/"$1"/fd/*; do readlink "$fd"; done 2>/dev/null | sed 's/:\[[0-9]*\]$//' | sort
}
# descriptors_are PID LIST: PID holds exactly the descriptors LIST (as descriptors prints them).
descriptors_are() {
  local got
  got=$(descriptors "$1")
  SEEN="process $1 holds: $(tr '\n' ' ' <<<"$got")"
  [ "$got" = "$2" ]
}

# passes_now: asks the program PID, started with PELK_PASS_REPORT=1 and its standard error in
# $WORK/program.log, for its pass count (SIGUSR1); PASSES once it has answered (the benchmarks).
reports() { grep -c '^pelk: passes ' "$WORK/program.log"; }
answered() {
  SEEN="$(reports) reports"
  (($(reports) > ASKED))
}
passes_now() {
  ASKED=$(reports)
  kill -USR1 "$PID"
  wait_for "$WAIT" "the program's pass report" answered
  # shellcheck disable=SC2034 # PASSES is for the scripts that source this file
  PASSES=$(sed -n 's/^pelk: passes \([0-9]*\)$/\1/p' "$WORK/program.log" | tail -n 1)
}

# Where the game puts its frame on the screen, for a script that sets GEOMETRY (pelk-geometry, the
# game's own arithmetic): the game window's place, the frame's letterbox in it, and the screen
# pixels that show a frame pixel.
# The game window's place on the screen and where the frame lands in it: GX GY GW GH, and the
# letterbox BX BY (offsets inside the window) and S (screen pixels per frame pixel).
game_geometry() {
  local info
  GID=$(game_window)
  [ -n "$GID" ] || return 1
  info=$(xwininfo -id "$GID" 2>/dev/null) || return 1
  grep -q 'Map State: IsViewable' <<<"$info" || return 1
  GX=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  GY=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  GW=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  GH=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  # shellcheck disable=SC2034 # BX and BY are for the scripts that source this file
  read -r BX BY _ _ S <<<"$("$GEOMETRY" "$GW" "$GH")"
}
# window_is W H X Y: the game window is mapped there; the letterbox is known from then on.
window_is() {
  game_geometry || { SEEN="no game window mapped"; return 1; }
  SEEN="game window ${GW}x$GH+$GX+$GY"
  ((GW == $1 && GH == $2 && GX == $3 && GY == $4))
}
# Screen coordinates of frame pixels, as the game maps them: the middle of the screen pixels
# showing frame column (row) F, and the first of them (the pointer there is on F, one pixel
# before it is not).
shown() { read -r FIRST_X FIRST_Y MID_X MID_Y <<<"$("$GEOMETRY" "$GW" "$GH" "$1" "$2")"; }
mid_x() { shown "$1" 0 && echo $((GX + MID_X)); }
mid_y() { shown 0 "$1" && echo $((GY + MID_Y)); }
first_x() { shown "$1" 0 && echo $((GX + FIRST_X)); }
first_y() { shown 0 "$1" && echo $((GY + FIRST_Y)); }

# A frame row that both bars cover for as long as the game lasts: a bar's top edge lies on row
# 66 + its level and moves down as the count or the time grows, so a row higher up stops showing
# the bar once the game has run long enough (row 200 at level 134: 22 s at TIME SPEED 0.1). Row
# 362 shows it up to level 295, and the game ends at 300.
BAR_ROW=362
# The game's frame is in the letterbox: the COUNT gauge's outline and both bars, at frame pixels.
frame_in_box() {
  shot
  pixel_is "$(mid_x 512)" "$(mid_y 200)" 0 0 0 6 "COUNT gauge outline" &&
    pixel_is "$(mid_x 537)" "$(mid_y $BAR_ROW)" 0 255 189 8 "COUNT bar" &&
    pixel_is "$(mid_x 597)" "$(mid_y $BAR_ROW)" 198 24 82 8 "TIME bar"
}
# shows_mode W H X Y WHAT: the game window takes that place and shows the frame in its letterbox.
shows_mode() {
  wait_for "$WAIT" "the game window at $1x$2+$3+$4 ($5)" window_is "$1" "$2" "$3" "$4"
  wait_for "$WAIT" "the frame in the letterbox ($5)" frame_in_box
}
# The pointer put on the first screen pixel of frame pixel (FX, FY) brings the cursor square's
# top-left corner exactly there: its outline on column FX and row FY, its filling from FX + 1 and
# FY + 1 on.
square_at() {
  shot
  cursor_at "$(mid_x $(($1 + 1)))" "$(mid_y $(($2 + 1)))" &&
    cursor_at "$(mid_x $(($1 + 8)))" "$(mid_y $(($2 + 8)))" || return 1
  cursor_at "$(mid_x "$1")" "$(mid_y $(($2 + 1)))" && SEEN="the filling on column $1" && return 1
  cursor_at "$(mid_x $(($1 + 1)))" "$(mid_y "$2")" && SEEN="the filling on row $2" && return 1
  return 0
}
point_at_frame() {
  xdotool mousemove "$(first_x "$1")" "$(first_y "$2")"
  wait_for "$WAIT" "the cursor square's corner at frame pixel ($1,$2) (${S}x)" square_at "$1" "$2"
}

# two_monitors LEFT RIGHT (each WxH), before start_x: the X screen is two monitors side by side,
# LEFT at the origin (the primary) and RIGHT beside it, their tops aligned; sets SIZE to the
# screen that holds both, and MONITOR1 and MONITOR2 to "W H X Y" of each.
# SDL reads RandR's outputs and CRTCs, Qt its monitors. Xvfb has a single CRTC, and SDL sees a
# Xinerama screen as one display; Xorg with its dummy video driver has an output and a CRTC for
# each monitor, which both see. That server stands in for Xvfb on PATH (the arguments start_x
# gives Xvfb are not its own); under root it runs as nobody, and so takes no virtual console.
# Needs xserver-xorg-core and xserver-xorg-video-dummy.
two_monitors() {
  local dir=$WORK/xorg lw lh rw rh
  [ -x /usr/lib/xorg/Xorg ] && [ -f /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    fail "two monitors need xserver-xorg-core and xserver-xorg-video-dummy"
  IFS=x read -r lw lh <<<"$1"
  IFS=x read -r rw rh <<<"$2"
  SIZE=$((lw + rw))x$((lh > rh ? lh : rh))
  # shellcheck disable=SC2034 # for the script
  MONITOR1="$lw $lh 0 0" MONITOR2="$rw $rh $lw 0"
  mkdir -p "$dir/bin" "$dir/conf.d"
  # The server reads its settings and writes its log there.
  chmod 711 "$WORK" && chmod 777 "$dir" && chmod 755 "$dir/conf.d"
  {
    echo 'Section "ServerFlags"'
    echo '  Option "AutoAddDevices" "false"'
    echo '  Option "AutoAddGPU" "false"'
    echo 'EndSection'
    echo 'Section "Device"'
    echo '  Identifier "card"'
    echo '  Driver "dummy"'
    echo "  VideoRam $((${SIZE%x*} * ${SIZE#*x} * 4 / 1024 + 4096))"
    echo '  DacSpeed 2000'
    echo '  Option "Monitor-DUMMY0" "left"'
    echo '  Option "Monitor-DUMMY1" "right"'
    echo 'EndSection'
    monitor_section left "$lw" "$lh" 0
    monitor_section right "$rw" "$rh" "$lw"
    echo 'Section "Screen"'
    echo '  Identifier "screen"'
    echo '  Device "card"'
    echo '  Monitor "left"'
    echo '  DefaultDepth 24'
    echo '  SubSection "Display"'
    echo "    Virtual ${SIZE%x*} ${SIZE#*x}"
    echo '  EndSubSection'
    echo 'EndSection'
  } >"$dir/xorg.conf"
  chmod 644 "$dir/xorg.conf"
  local as=""
  [ "$(id -u)" -eq 0 ] && as="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  {
    echo '#!/bin/bash'
    printf 'exec %s /usr/lib/xorg/Xorg -displayfd 3 -config %q -configdir %q -logfile %q' \
      "$as" "$dir/xorg.conf" "$dir/conf.d" "$dir/xorg.log"
    echo ' -noreset -nolisten tcp -novtswitch -keeptty'
  } >"$dir/bin/Xvfb"
  chmod 755 "$dir/bin/Xvfb"
  PATH=$dir/bin:$PATH
}
# monitor_section NAME W H X: a Monitor section for the output at X, 0, with its one mode (60 Hz;
# the dummy driver shows any timing).
monitor_section() {
  local clock=$((($2 + 160) * ($3 + 30) * 60 / 1000))  # kHz
  echo 'Section "Monitor"'
  echo "  Identifier \"$1\""
  echo '  HorizSync 1-1000'
  echo '  VertRefresh 1-1000'
  printf '  Modeline "%dx%d" %d.%03d %d %d %d %d %d %d %d %d\n' "$2" "$3" $((clock / 1000)) \
    $((clock % 1000)) "$2" $(($2 + 8)) $(($2 + 16)) $(($2 + 160)) "$3" $(($3 + 1)) $(($3 + 2)) \
    $(($3 + 30))
  echo "  Option \"PreferredMode\" \"$2x$3\""
  echo "  Option \"Position\" \"$4 0\""
  echo '  Option "Enable" "true"'
  echo 'EndSection'
}
