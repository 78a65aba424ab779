#!/usr/bin/env bash
# The real program while it plays, beside a minimal SDL program doing a pass's display work, on
# X11 (Xvfb + evilwm) and on Wayland (weston's headless backend, pixman renderer: no GPU), one
# screen size after another, each program in turn on a display of its own.
#
#   bench/play.sh PELK [WxH ...]        (default sizes: 640x480 1280x1024 1920x1080 3840x2160)
#
# Environment:
#   PELK_BENCH_SECONDS   play time measured, default 10
#   PELK_BENCH_RUNS      runs of each program at each size and display, interleaved, default 3
#   PELK_BENCH_DISPLAYS  default "x11 wayland"
#   PELK_BENCH_REFERENCE the reference program, default bench/bare_sdl of PELK's build
#   PELK_WESTON_DRIVER   the weston module that types for the script, default
#                        tests/e2e/pelk-weston-driver.so of PELK's build
#   PELK_PRESENTER       gpu or cpu, passed to pelk
#   PELK_BENCH_MAPS      a folder: each run's /proc/PID/maps is kept there, at the end of the play,
#                        as DISPLAY-SIZE-PROGRAM-RUN.maps
#
# Figures, one line a run, then the medians and their ratios to the reference:
#   cpu%      utime + stime of all the program's threads over wall time, while playing
#   server%   the same for the X server or the compositor
#   passes/s  passes of the frame loop per second, as the program itself counts them: it is
#             run with PELK_PASS_REPORT=1 and asked with SIGUSR1 at both ends of the play
#   VmHWM     the program's peak resident memory at the end of the play, kB
#   gl        whether a GL driver is mapped (Mesa's libEGL_mesa, libGLX_mesa, _dri, libgallium,
#             or the LLVM they compile with; not GLVND's dispatch libraries, which Qt links);
#             "+vk" where a Vulkan driver (libvulkan_*) is mapped too
#   launcher  for pelk, the launcher's peak (VmHWM, kB) and whether a GL driver is mapped, once
#             it is up (0.3 s after it has the keyboard) and before Space
#
# The launcher's start and the relaunch are timed by bench/launch.py.
set -uo pipefail
PELK=$(realpath "$1")
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(640x480 1280x1024 1920x1080 3840x2160)
PLAY=${PELK_BENCH_SECONDS:-10}
RUNS=${PELK_BENCH_RUNS:-3}
read -r -a DISPLAYS <<<"${PELK_BENCH_DISPLAYS:-x11 wayland}"
BUILD=$(dirname "$PELK")
REFERENCE=$(realpath "${PELK_BENCH_REFERENCE:-$BUILD/bench/bare_sdl}")
DRIVER=$(realpath "${PELK_WESTON_DRIVER:-$BUILD/tests/e2e/pelk-weston-driver.so}")
TICKS=$(getconf CLK_TCK)
KEY_SPACE=57  # evdev
. "$(dirname "$0")/../tests/e2e/lib.sh" "$PELK" bench
export PELK_PASS_REPORT=1

# --- the displays: SERVER is the pid of the X server or the compositor --------------------------

start_display() {
  case "$1" in
    x11)
      start_x
      SERVER=$XVFB
      ;;
    wayland)
      unset DISPLAY SDL_VIDEODRIVER QT_QPA_PLATFORM
      export XDG_RUNTIME_DIR=$WORK/xdg WAYLAND_DISPLAY=pelk-bench
      mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
      rm -f "$WORK/driver"
      mkfifo "$WORK/driver"
      exec 7<>"$WORK/driver"  # held open both ways: a write never waits
      PELK_DRIVER_FIFO=$WORK/driver weston --backend=headless-backend.so --use-pixman \
        --width="${SIZE%x*}" --height="${SIZE#*x}" --socket="$WAYLAND_DISPLAY" --no-config \
        --idle-time=0 --modules="$DRIVER" --log="$WORK/weston.log" >"$WORK/weston.out" 2>&1 &
      SERVER=$!
      PIDS+=("$SERVER")
      wait_for "$WAIT_START" "weston and its driver" ask state
      ;;
  esac
}

stop_display() {
  case "$1" in
    x11) stop_x ;;
    wayland)
      kill "$SERVER" 2>/dev/null
      wait_gone "$SERVER" 5 || kill -9 "$SERVER" 2>/dev/null
      wait "$SERVER" 2>/dev/null
      exec 7>&-
      unset WAYLAND_DISPLAY
      ;;
  esac
}

# ask COMMAND: the weston driver's reply to COMMAND, in $WORK/reply.
ask() {
  alive "$SERVER" || fail "weston ended: $(cat "$WORK/weston.log" "$WORK/weston.out")"
  rm -f "$WORK/reply"
  echo "$1 $WORK/reply" >&7
  poll "$WAIT" test -e "$WORK/reply"
}

# The surface holding the keyboard focus on weston matches the pattern ("W H X Y").
wayland_focus_is() {
  ask state || return 1
  SEEN=$(sed -n 's/^focus //p' "$WORK/reply")
  [[ "$SEEN" =~ $1 ]]
}

# --- the programs -----------------------------------------------------------------------------

# game_up DISPLAY: the program's game window covers the screen.
game_up() {
  case "$1" in
    x11) game_visible ;;
    wayland) wayland_focus_is "^${SIZE%x*} ${SIZE#*x} 0 0$" ;;
  esac
}

# open_game DISPLAY PROGRAM: starts PROGRAM (pelk: its launcher, then Space) until its game
# window covers the screen; sets PID.
open_game() {
  (cd "$WORK" && exec "$2" >"$WORK/program.log" 2>&1) &
  PID=$!
  PIDS+=("$PID")
  if [ "$2" = "$PELK" ]; then
    case "$1" in
      x11)
        wait_launcher "$PID"
        ;;
      wayland)
        wait_for "$WAIT_START" "the launcher to take the keyboard" \
          wayland_focus_is '^[0-9]+ [0-9]+ [0-9]+ [0-9]+$'
        ;;
    esac
    sleep 0.3  # up and idle: the peak so far is the launcher's own
    LAUNCHER="$(awk '/VmHWM/ { print $2 }' "/proc/$PID/status") $(gl_mapped "$PID")"
    case "$1" in
      x11) xdotool key space ;;
      wayland) echo "key $KEY_SPACE" >&7 ;;
    esac
  fi
  wait_for "$WAIT_START" "the game window over the whole screen" game_up "$1"
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# gl_mapped PID: "yes" where a GL driver is mapped into the process, "+vk" added for Vulkan's.
gl_mapped() {
  local gl=no
  grep -qE 'libEGL_mesa|libGLX_mesa|_dri\.so|libgallium|libLLVM' "/proc/$1/maps" && gl=yes
  grep -q '/libvulkan_' "/proc/$1/maps" && gl=$gl+vk
  echo "$gl"
}

# measure DISPLAY PROGRAM: one run; FIGURES is "cpu% server% passes/s VmHWM gl".
measure() {
  open_game "$1" "$2"
  sleep 1  # past the first frames
  local t0 c0 s0 n0 t1 c1 s1 n1 hwm gl
  t0=$(now_ms)
  c0=$(cpu_ticks "$PID")
  s0=$(cpu_ticks "$SERVER")
  passes_now
  n0=$PASSES
  sleep "$PLAY"
  t1=$(now_ms)
  c1=$(cpu_ticks "$PID")
  s1=$(cpu_ticks "$SERVER")
  passes_now
  n1=$PASSES
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$PID/status")
  gl=$(gl_mapped "$PID")
  if [ -n "${PELK_BENCH_MAPS:-}" ]; then
    MAPS_RUN=$((${MAPS_RUN:-0} + 1))
    cp "/proc/$PID/maps" "$PELK_BENCH_MAPS/$1-$SIZE-$(basename "$2")-$MAPS_RUN.maps"
  fi
  kill "$PID" 2>/dev/null
  wait_gone "$PID" 5 || kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
  FIGURES=$(awk -v c=$((c1 - c0)) -v s=$((s1 - s0)) -v n=$((n1 - n0)) -v t=$((t1 - t0)) -v hz="$TICKS" \
    -v hwm="$hwm" -v gl="$gl" 'BEGIN {
      printf "%.1f %.1f %.1f %d %s\n", 100 * c / hz / (t / 1000), 100 * s / hz / (t / 1000),
        n / (t / 1000), hwm, gl }')
}

printf '%-8s %-10s %-9s %-9s %6s %8s %9s %9s %6s %15s\n' display size program presenter 'cpu%' \
  'server%' 'passes/s' VmHWM gl launcher
: >"$WORK/figures"
for size in "${SIZES[@]}"; do
  SIZE=$size
  for display in "${DISPLAYS[@]}"; do
    for _ in $(seq "$RUNS"); do
      for program in "$PELK" "$REFERENCE"; do
        name=pelk
        presenter=${PELK_PRESENTER:-auto}
        [ "$program" = "$REFERENCE" ] && name=reference && presenter=-
        start_display "$display"
        LAUNCHER="- -"
        measure "$display" "$program"
        stop_display "$display"
        echo "$display $size $name $FIGURES" >>"$WORK/figures"
        read -r cpu server passes hwm gl <<<"$FIGURES"
        printf '%-8s %-10s %-9s %-9s %6s %8s %9s %9s %6s %15s\n' "$display" "$size" "$name" \
          "$presenter" "$cpu" "$server" "$passes" "$hwm" "$gl" "$LAUNCHER"
      done
    done
  done
done

echo
echo "medians of $RUNS runs; pelk / reference"
python3 - "$WORK/figures" <<'EOF'
import collections, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    display, size, name, *figures = line.split()
    runs[(display, size, name)].append([float(v) for v in figures[:4]])
print(f"{'display':<8} {'size':<10} {'cpu%':>16} {'server%':>16} {'passes/s':>18} {'VmHWM':>22}")
for (display, size, name) in list(runs):
    if name != "pelk" or (display, size, "reference") not in runs:
        continue
    pelk = [statistics.median(c) for c in zip(*runs[(display, size, "pelk")])]
    ref = [statistics.median(c) for c in zip(*runs[(display, size, "reference")])]
    cols = [f"{p:.1f} / {r:.1f}" for p, r in zip(pelk[:3], ref[:3])] + [f"{pelk[3]:.0f} / {ref[3]:.0f}"]
    ratios = [f"{p / r:.2f}" if r else "-" for p, r in zip(pelk, ref)]
    print(f"{display:<8} {size:<10} {cols[0]:>16} {cols[1]:>16} {cols[2]:>18} {cols[3]:>22}")
    print(f"{'':<8} {'ratio':<10} {ratios[0]:>16} {ratios[1]:>16} {ratios[2]:>18} {ratios[3]:>22}")
EOF
