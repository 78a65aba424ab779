#!/usr/bin/env bash
# The real program under Xvfb + evilwm, one screen size after another: 10 s of play each, and
# one line of figures per size.
#
#   bench/play.sh PELK [WxH ...]        (default sizes: 640x480 1280x1024 1920x1080 3840x2160)
#
# Environment: PELK_BENCH_SECONDS (play time, default 10), PELK_PRESENTER (gpu or cpu, passed to
# the program). Each size gets its own X server and window manager, started as the end-to-end
# cases start theirs (tests/e2e/lib.sh).
#
# Figures:
#   cpu%       utime + stime of all the program's threads over wall time, while playing
#   passes/s   clock_nanosleep calls of the program per second while playing (the frame loop
#              sleeps once a pass to its next deadline), counted by perf
#   VmHWM      the program's peak resident memory at the end of the play
#   gl         whether a GL library is mapped into the program
#   launcher   exec -> launcher window mapped, ms
#   relaunch   the click on MENU in the game -> the new launcher window mapped, ms
set -uo pipefail
PELK=$(realpath "$1")
shift
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(640x480 1280x1024 1920x1080 3840x2160)
PLAY=${PELK_BENCH_SECONDS:-10}
TICKS=$(getconf CLK_TCK)
. "$(dirname "$0")/../tests/e2e/lib.sh" "$PELK" bench

# wait_window NAME SECONDS [NOT_PID]: prints the id of the first visible window called NAME
# (of a process other than NOT_PID).
wait_window() {
  local deadline=$(($(now_ms) + $2 * 1000)) id
  while [ "$(now_ms)" -lt "$deadline" ]; do
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
      if [ -z "${3:-}" ] || [ "$(xdotool getwindowpid "$id" 2>/dev/null)" != "$3" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.005
  done
  return 1
}

# wait_game SECONDS: until the game window "Form1" is viewable.
wait_game() {
  local deadline=$(($(now_ms) + $1 * 1000)) id
  while [ "$(now_ms)" -lt "$deadline" ]; do
    id=$(xwininfo -root -tree 2>/dev/null | awk '/"Form1"/ { print $1; exit }')
    [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
    sleep 0.02
  done
  return 1
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

printf '%-10s %-9s %6s %9s %9s %4s %9s %9s\n' size presenter 'cpu%' 'passes/s' VmHWM gl \
  launcher relaunch
for size in "${SIZES[@]}"; do
  SIZE=$size
  start_x

  (cd "$WORK" && exec "$PELK" >"$WORK/pelk.log" 2>&1) &
  start=$(now_ms)
  pid=$!
  launcher=$(wait_window Luncher 10) || { echo "no launcher at $size" >&2; exit 1; }
  launched=$(($(now_ms) - start))
  # Focus starts on the start button: Space opens the game at once.
  game=
  for _ in 1 2 3 4 5; do
    sleep 0.3
    xdotool windowfocus "$launcher" key space 2>/dev/null
    wait_game 2 && game=yes && break
  done
  [ -n "$game" ] || { echo "no game at $size" >&2; exit 1; }
  sleep 1
  gl=no
  grep -qE '_dri\.so|libgallium|libGLX_mesa|libEGL_mesa' "/proc/$pid/maps" && gl=yes

  t0=$(now_ms)
  c0=$(cpu_ticks "$pid")
  if command -v perf >/dev/null; then
    sleeps=$(perf stat -x, -e syscalls:sys_enter_clock_nanosleep -p "$pid" -- sleep "$PLAY" 2>&1 |
      awk -F, '/clock_nanosleep/ { print $1 }')
  else
    sleep "$PLAY"
    sleeps=
  fi
  c1=$(cpu_ticks "$pid")
  t1=$(now_ms)
  hwm=$(awk '/VmHWM/ { print $2 " " $3 }' "/proc/$pid/status")
  cpu=$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) -v hz="$TICKS" 'BEGIN { printf "%.1f", 100 * c / hz / (t / 1000) }')
  passes=n/a
  # Over perf's own counting window, the sleep it runs.
  [ -n "$sleeps" ] && passes=$(awk -v n="$sleeps" -v t="$PLAY" 'BEGIN { printf "%.1f", n / t }')

  # MENU (536..595 x 425..449 in the game's pixels), where it lands on this screen.
  read -r sw sh <<<"$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')"
  read -r mx my <<<"$(awk -v w="$sw" -v h="$sh" 'BEGIN {
    s = w / 640; if (h / 480 < s) s = h / 480
    printf "%d %d", (w - int(640 * s)) / 2 + 565.5 * s, (h - int(480 * s)) / 2 + 437.5 * s }')"
  xdotool mousemove "$mx" "$my"
  sleep 0.3
  clicked=$(now_ms)
  xdotool click 1
  relaunch=n/a
  if wait_window Luncher 10 "$pid" >/dev/null; then relaunch=$(($(now_ms) - clicked)); fi

  printf '%-10s %-9s %6s %9s %9s %4s %9s %9s\n' "$size" "${PELK_PRESENTER:-auto}" "$cpu" \
    "$passes" "$hwm" "$gl" "$launched" "$relaunch"
  for p in $(pelk_pids); do
    kill "$p" 2>/dev/null
    wait_gone "$p" 5 || kill -9 "$p" 2>/dev/null
  done
  stop_x
done
