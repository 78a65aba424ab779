#!/bin/sh
# No integer literal of type long (1L, 0xFFul, 3LU) in the code: long is 64 bits on Linux and 32
# on Windows, so `1L << 48` is a number here and an overflow there. (clang-tidy's
# google-runtime-int holds the type's name; this holds its suffix, which that check lets pass.)
#
#   tests/lint/long-literals.sh PATH...
#
# It first runs itself on a fixture, so that a pattern that has stopped matching fails too.
set -eu
pattern="(^|[^0-9A-Za-z_.'])(0[xX][0-9A-Fa-f']+|0[bB][01']+|[0-9][0-9']*)([uU][lL]|[lL][uU]?)([^0-9A-Za-z_]|\$)"

should_find='constexpr std::int64_t kSaturated = 1L << 48;
mask(0xFFul)
x = 3LU;
f(7l)'
should_pass='std::int64_t{1} << 48
1LL << 48 and 1ULL << 48 and 0xFFull
DIK_L, kL1, x1L, 1.5L
2U + 0x1F'
echo "$should_find" | while IFS= read -r line; do
  echo "$line" | grep -qE "$pattern" || { echo "long-literals: misses \"$line\"" >&2; exit 1; }
done
echo "$should_pass" | while IFS= read -r line; do
  if echo "$line" | grep -qE "$pattern"; then echo "long-literals: flags \"$line\"" >&2; exit 1; fi
done

if grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$@"; then
  echo "long-literals: literals of type long above; write std::int64_t{N} (or a suffix of LL)" >&2
  exit 1
fi
