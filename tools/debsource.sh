# shellcheck shell=bash
# shellcheck disable=SC2154 # the variables are set by the script that sources this file
# Shared by the scripts that build libraries from Debian's own source packages
# (tools/windows/build-deps.sh, tools/web/build-deps.sh): the deb-src entry, fetching and
# unpacking the pinned packages, and running each step with its own log and times.
# The script that sources this calls build_options with its own arguments, sets pins ("name
# version folder" lines) and defines key_text and build_all; build_prefix sets work, src,
# downloads, logs, total_wall and total_cpu and runs build_all.

# build_options KIND "$@": the options of a library build (-j N, --print-prefix, --help) into
# jobs and print_prefix, and its messages, say and die, marked with KIND (windows, web).
build_options() {
  build_kind=$1
  shift
  jobs=$(nproc)
  print_prefix=0
  while [ $# -gt 0 ]; do
    case $1 in
      -j) jobs=$2; shift 2 ;;
      -j*) jobs=${1#-j}; shift ;;
      --print-prefix) print_prefix=1; shift ;;
      -h | --help) sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
      *) echo "build-deps.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
    esac
  done
}
say() { echo "pelk $build_kind: $*" >&2; }
die() { say "error: $*"; exit 1; }

# The deb-src entry for bookworm main: the URI and keyring of the first enabled entry of this
# machine's apt sources for the suite bookworm (deb822 .sources files first, then the one-line
# format), written as one deb822 stanza.
write_source_entry() {
  local out=$1 f entry=""
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    entry=$(awk '
      BEGIN { RS = ""; FS = "\n" }
      {
        types = ""; uris = ""; suites = ""; enabled = "yes"; signed = ""; insigned = 0
        for (i = 1; i <= NF; i++) {
          line = $i
          if (line ~ /^#/) continue
          if (line ~ /^[ \t]/) { if (insigned) signed = signed "\n" line; continue }
          insigned = 0
          key = tolower(line); sub(/:.*/, "", key)
          value = line; sub(/^[^:]*:[ \t]*/, "", value)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "enabled") enabled = tolower(value)
          else if (key == "signed-by") { signed = value; insigned = 1 }
        }
        if (enabled == "no" || (" " types " ") !~ /[ \t]deb[ \t]/) next
        if ((" " suites " ") !~ /[ \t]bookworm[ \t]/) next
        split(uris, u, /[ \t]+/)
        printf "Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\n", u[1]
        if (signed != "") printf "Signed-By: %s\n", signed
        exit
      }' "$f")
    [ -n "$entry" ] && break
  done
  if [ -z "$entry" ]; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      entry=$(awk '
        $1 == "deb" {
          opts = ""; i = 2
          if ($2 ~ /^\[/) { while (i <= NF) { opts = opts " " $i; if ($i ~ /\]$/) break; i++ }; i++ }
          uri = $i; suite = $(i + 1)
          if (suite != "bookworm") next
          signed = ""
          if (match(opts, /signed-by=[^] ]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
          printf "Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\n", uri
          if (signed != "") printf "Signed-By: %s\n", signed
          exit
        }' "$f")
      [ -n "$entry" ] && break
    done
  fi
  [ -n "$entry" ] || die "no apt source for Debian bookworm found in /etc/apt"
  printf '%s\n' "$entry" >"$out"
}

# Fetches the pinned source packages into $downloads and unpacks them, patched, into $src.
fetch_sources() {
  local apt=$work/apt
  rm -rf "$apt" "$src"
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$downloads" "$src"
  write_source_entry "$apt/sources.list.d/pelk-bookworm-src.sources"
  cat "$apt/sources.list.d/pelk-bookworm-src.sources"
  local aptopts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources.list.d"
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache")
  apt-get "${aptopts[@]}" update
  local pin name want dir versions v chosen dsc
  for pin in "${pins[@]}"; do
    read -r name want dir <<<"$pin"
    versions=$(apt-cache "${aptopts[@]}" showsrc --only-source "$name" | sed -n 's/^Version: //p')
    chosen=""
    for v in $versions; do
      [ "$(upstream_of "$v")" = "$want" ] && chosen=$v
    done
    [ -n "$chosen" ] || die "$name: Debian offers ${versions//$'\n'/ }, not the pinned $want"
    (cd "$downloads" && apt-get "${aptopts[@]}" source --download-only "$name=$chosen")
    dsc=$downloads/${name}_${chosen#*:}.dsc
    dpkg-source --no-copy -x "$dsc" "$src/$dir"
    echo "$name $chosen $(sha256sum "$dsc" | cut -d' ' -f1)" >>"$work/sources.txt"
  done
}

# The upstream part of a Debian version: no epoch, no Debian revision, no +dfsg-like suffix.
upstream_of() {
  local v=${1#*:}
  v=${v%-*}
  echo "${v%%[+~]*}"
}


# Runs one step with its output in its own log; says every half minute how long it has run and
# how far its build has come (tools/packages.sh's pelk_progress), then prints the step's wall
# and CPU time, or on failure its whole log.
# (times must run in this shell, not in a subshell, to see the steps' processes.)
cpu_seconds() {
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] }; printf "%.1f", t }' \
    "$work/times"
}
step() {
  local name=$1
  shift
  local log=$logs/${name// /-}.log t0 c0 rc=0
  say "$name ..."
  t0=$(date +%s.%N)
  times >"$work/times"
  c0=$(cpu_seconds)
  "$@" >"$log" 2>&1 </dev/null &
  local pid=$!
  pelk_progress "$pid" "$(say "$name" 2>&1)" pelk_build_progress "$log"
  wait "$pid" || rc=$?
  local wall cpu
  wall=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  times >"$work/times"
  cpu=$(awk -v a="$c0" -v b="$(cpu_seconds)" 'BEGIN { printf "%.1f", b - a }')
  if [ $rc -ne 0 ]; then
    cat "$log" >&2
    die "$name failed after $wall s (its log above, and in $log)"
  fi
  say "$name done: $wall s wall, $cpu s CPU"
  total_wall=$(awk -v a="$total_wall" -v b="$wall" 'BEGIN { print a + b }')
  total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN { print a + b }')
}

# build_prefix KIND CACHE: the prefix of libraries KIND (windows, web) in the folder CACHE, named
# by the hash of key_text; with print_prefix=1 only its name. A prefix is built (by build_all)
# only where none is whole yet, one build at a time, and marked whole by its note
# pelk-KIND-prefix.txt: what it was built from. Prints the prefix's folder last.
build_prefix() {
  local kind=$1 cache=$2 key
  key=$(key_text | sha256sum | cut -c1-16)
  prefix=$cache/$kind-$key
  if [ "$print_prefix" -eq 1 ]; then
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache"
  exec 9>"$prefix.lock"
  flock 9
  local note=pelk-$kind-prefix.txt
  if [ -f "$prefix/$note" ]; then
    say "using the prefix already built: $prefix"
    echo "$prefix"
    exit 0
  fi
  work=$prefix.work
  src=$work/src
  logs=$prefix.logs
  downloads=$cache/$kind-sources
  total_wall=0
  total_cpu=0
  rm -rf "$prefix" "$work" "$logs"
  mkdir -p "$work" "$logs"
  say "building into $prefix with -j$jobs (logs: $logs)"
  build_all
  {
    echo "# What this prefix was built from (tools/$kind/build-deps.sh)."
    echo "# Debian source packages: name, version, SHA-256 of the .dsc"
    cat "$work/sources.txt"
    echo "# The key's text"
    key_text
  } >"$work/$note"
  rm -rf "$work/build" "$src"
  mv "$work/$note" "$prefix/"
  rm -rf "$work"
  say "done: $total_wall s wall, $total_cpu s CPU; $(du -sh "$prefix" | cut -f1) in $prefix"
  echo "$prefix"
}
