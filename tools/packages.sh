# shellcheck shell=bash
# Shared by play.sh, test.sh and the scripts in tools/: installs the Debian packages named in
# "$@" that are missing, and shows how far a long step has come.

# pelk_progress PID WHAT [COMMAND...]: while process PID runs, prints on stderr every
# PELK_PROGRESS_SECONDS (default 30) "WHAT: M:SS so far" and what COMMAND prints (how far it
# has come), so that a long step is never silent.
pelk_progress() {
  local pid=$1 what=$2 start=$SECONDS every=${PELK_PROGRESS_SECONDS:-30} next how
  shift 2
  next=$((SECONDS + every))
  while kill -0 "$pid" 2>/dev/null; do
    if ((SECONDS >= next)); then
      how=""
      [ $# -eq 0 ] || how=$("$@" 2>/dev/null)
      printf '%s: %d:%02d so far%s\n' "$what" $(((SECONDS - start) / 60)) \
        $(((SECONDS - start) % 60)) "${how:+, $how}" >&2
      next=$((SECONDS + every))
    fi
    sleep 1
  done
}
# pelk_build_progress LOG: how far the build writing LOG has come, from the last of Ninja's
# "[N/M]" or Make's "[ P%]" in it ("N of M steps", "P %"), or nothing.
pelk_build_progress() {
  local last
  last=$(grep -aoE '^\[ *[0-9]+(/[0-9]+|%)\]' "$1" | tail -n 1 | tr -d '[] ')
  case $last in
    */*) echo "${last%/*} of ${last#*/} build steps" ;;
    *%) echo "the build at ${last%\%} %" ;;
  esac
}

# pelk_install_packages PACKAGE...: installs those that are missing. As root it runs apt-get
# directly, otherwise through sudo. It says what it installs and how many of the packages apt
# brings have been set up, now and then, and keeps apt's and dpkg's own output to itself; if
# the installation fails, it shows all of it.
pelk_install_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "pelk: installing Debian packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "pelk: need root or sudo to install ${missing[*]}" >&2; return 1; }
    sudo=(sudo)
  fi
  local log all=0 status=0
  log=$(mktemp)
  "${sudo[@]}" apt-get update -q </dev/null >"$log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    # How many packages apt is to install, with what they depend on.
    all=$(apt-get -s install --no-install-recommends "${missing[@]}" 2>/dev/null | grep -c '^Inst ')
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >>"$log" 2>&1 &
    local pid=$!
    pelk_progress "$pid" "pelk: installing" pelk_packages_set_up "$log" "$all" 2>&1
    wait "$pid" || status=$?
  fi
  if [ $status -ne 0 ]; then
    cat "$log" >&2
    rm -f "$log"
    echo "pelk: could not install ${missing[*]} (apt-get's output above)" >&2
    return 1
  fi
  rm -f "$log"
  echo "pelk: installed $all Debian packages"
}
# pelk_packages_set_up LOG ALL: "N of ALL packages set up", from dpkg's lines in LOG.
pelk_packages_set_up() {
  local n
  n=$(grep -c '^Setting up ' "$1")
  echo "$n of $2 packages set up"
}

# Compiled objects kept between runs with ccache, if it is installed, beside the Windows
# libraries in ${XDG_CACHE_HOME:-~/.cache}/pelk: a second run compiles only what changed. Paths
# inside the clone (the folder given, or the current one) are hashed relative to it, so that
# another clone of the same commit finds them too. For the builds CMake configures after this.
pelk_use_ccache() {
  command -v ccache >/dev/null || return 0
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pelk/ccache}
  export CCACHE_BASEDIR=${1:-$PWD} CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-3G}
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
}

# What building and running the game needs. qt6-wayland: on a Wayland desktop the launcher is a
# native Wayland window (without it Qt needs the desktop's X11 compatibility server).
# libdecor-0-plugin-1-cairo: the title bar and frame of the game's window in windowed mode on
# a Wayland desktop that leaves decorations to its clients. file: the README's "cpack -G DEB"
# after ./play.sh (CPack finds the package's library dependencies with it).
# shellcheck disable=SC2034 # used by the scripts that source this file
PELK_BUILD_PACKAGES=(build-essential cmake pkg-config libsdl2-dev libsdl2-ttf-dev qt6-base-dev
  libx11-dev libgl-dev libfontconfig-dev libxxhash-dev fontconfig fonts-dejavu-core fonts-baekmuk
  fonts-nanum qt6-wayland libicu-dev libdecor-0-plugin-1-cairo libwayland-dev file)
# What the tests need on top. mmdebstrap (and uidmap, for a user without root): the Debian
# package is built in a fresh root. python3-pil: the bitmap decoding checked against Pillow's.
# shellcheck disable=SC2034 # used by the scripts that source this file
PELK_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-apps x11-utils
  xclip imagemagick evilwm dpkg-dev clang-format lintian desktop-file-utils appstream man-db
  clang libclang-rt-dev libxfixes-dev python3 python3-pil weston libweston-10-dev x11-xserver-utils
  clang-tidy shellcheck libxml2-utils mmdebstrap uidmap xserver-xorg-core
  xserver-xorg-video-dummy ccache)
# What the Windows build needs (tools/windows/): the MinGW-w64 cross compilers with POSIX
# threads, the host's Qt 6 tools (moc, rcc, uic; the same 6.4.2 as the Windows Qt built from
# Debian's source), dpkg-source for Debian's source packages, Wine to run the result, NSIS for
# the installer, zip for the portable folder, what the end-to-end cases under Wine need, and
# clang-tidy for the Windows-only files.
# shellcheck disable=SC2034 # used by the scripts that source this file
PELK_WINDOWS_PACKAGES=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix cmake ninja-build
  dpkg-dev xz-utils debian-archive-keyring qt6-base-dev qt6-base-dev-tools wine wine64 nsis zip
  unzip xvfb xdotool x11-apps x11-utils imagemagick evilwm fonts-nanum fonts-dejavu-core ccache clang-tidy)
# What the browser build needs (tools/web/): Debian's emscripten, CMake and Ninja, dpkg-source
# for Debian's source packages, the game's faces for the page (fonts-nanum, fonts-dejavu-core)
# and fonttools to cut them down, zip for the served folder's archive; for its tests and
# benchmark, node with its npm (npm is installed on its own where node lacks it; puppeteer-core, pinned by tests/web/package-lock.json), Debian's
# chromium, and brotli.
# shellcheck disable=SC2034 # used by the scripts that source this file
PELK_WEB_PACKAGES=(emscripten cmake ninja-build dpkg-dev xz-utils debian-archive-keyring
  fonts-nanum fonts-dejavu-core python3-fonttools zip nodejs chromium brotli)
