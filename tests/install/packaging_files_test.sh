#!/usr/bin/env bash
# The files made from packaging/'s templates: the AppStream metadata and the manual page.
#   packaging_files_test.sh SOURCE_DIR VERSION
# For a table of home page addresses the configure-time check accepts, each written into XML
# and roff as it is: the metadata is well-formed, valid and gives back the exact address; the
# manual page formats without a warning and prints the exact address, also where roff prints
# - ' ` ^ ~ as typographic characters (as groff 1.23 does on UTF-8 terminals). Then the shipped
# page in every kind of locale a terminal may have: no warning, and the launcher's Korean labels
# shown, in Hangul where the output can show it and spelt in Latin letters where it cannot.
set -uo pipefail
SOURCE=$1
VERSION=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/../lib/check.sh"

render() {  # DIR HOMEPAGE SCREENSHOT
  cmake -DSOURCE_DIR="$SOURCE" -DOUTPUT_DIR="$1" -DPELK_HOMEPAGE="$2" -DPELK_SCREENSHOT="$3" \
    -DPROJECT_VERSION="$VERSION" -P "$SOURCE/tests/install/render.cmake"
}
# The page as man prints it, on one line (LANG as given; "unset" for none).
man_text() {  # LANG PAGE
  local env=(env -u LC_ALL -u LANGUAGE -u LC_CTYPE -u LC_MESSAGES)
  if [ "$1" = unset ]; then env+=(-u LANG); else env+=(LANG="$1"); fi
  "${env[@]}" MANWIDTH=80 man --warnings -l "$2" 2>"$work/man.err" | tr -s ' \n' '  '
  # man's own word about a locale that is not generated is about the machine, not the page.
  grep -v "can't set the locale" "$work/man.err" >"$work/warnings"
}
quiet() {  # COMMAND...: its output only when it fails
  "$@" >"$work/out" 2>&1 || { cat "$work/out"; return 1; }
}
no_warnings() {
  [ ! -s "$work/warnings" ] || { cat "$work/warnings"; return 1; }
}

# Typographic glyphs for the plain characters, as a stricter roff prints them.
printf '%s\n' '.char - \[hy]' ".char ' \\[cq]" '.char ` \[oq]' '.char ^ \[a^]' '.char ~ \[a~]' \
  >"$work/typographic.roff"

addresses=(
  "https://pelk.example/"
  "https://pelk.example/a?x=1&y=2"
  "https://pelk-team.example/~zentu/(1),+!*'"
  "https://pelk.example/?a=&amp&lt=1"
  "http://pelk.example:8080/--a/.b?c='d'#e"
  "https://pelk.example/%ED%99%88"
)
i=0
for url in "${addresses[@]}"; do
  i=$((i + 1))
  out=$work/$i
  shot="${url%/}/shot.png"
  if ! render "$out" "$url" "$shot" >"$work/render.log" 2>&1; then
    check "$url: rendered" false
    cat "$work/render.log"
    continue
  fi
  xml=$out/pelk.metainfo.xml
  check "$url: the metadata is well-formed XML" quiet xmllint --noout "$xml"
  check "$url: appstreamcli validate" quiet appstreamcli validate --no-net "$xml"
  check "$url: the metadata gives back the home page" \
    test "$(xmllint --xpath 'string(/component/url[@type="homepage"])' "$xml" 2>&1)" = "$url"
  check "$url: the metadata gives back the screenshot" \
    test "$(xmllint --xpath 'string(//screenshot/image)' "$xml" 2>&1)" = "$shot"
  text=$(man_text C.UTF-8 "$out/pelk.6")
  check "$url: the manual page formats without a warning" no_warnings
  check "$url: the manual page prints the address" grep -qF -- " $url " <<<"$text"
  # After .TH, which sets the macros' own conservative mapping.
  { head -n1 "$out/pelk.6" && cat "$work/typographic.roff" && tail -n +2 "$out/pelk.6"; } \
    >"$work/strict.6"
  text=$(man_text C.UTF-8 "$work/strict.6")
  check "$url: the address survives a typographic roff" grep -qF -- " $url " <<<"$text"
done

# The shipped page (the default addresses) in every kind of locale.
render "$work/default" "https://pelk.example/" "https://pelk.example/shot.png" >/dev/null 2>&1
for lang in unset C POSIX C.UTF-8 en_US.ISO-8859-1 ko_KR.UTF-8; do
  text=$(man_text "$lang" "$work/default/pelk.6")
  check "LANG=$lang: the manual page formats without a warning" no_warnings
  if [ "$(env LANG="$lang" LC_ALL= locale charmap 2>/dev/null)" = UTF-8 ]; then
    labels=("하, 중 and 상 (low, middle, high)" "게 임 시 작 (start game)" "홈 페 이 지 (home page)")
  else
    labels=("ha, jung and sang (low, middle, high)" "ge im si jak (start game)" "hom pe i ji (home page)")
  fi
  for label in "${labels[@]}"; do
    check "LANG=$lang: the page shows \"$label\"" grep -qF -- "$label" <<<"$text"
  done
done
summary
