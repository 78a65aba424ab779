/*
 * Turns arbitrary bytes into printable UTF-8 one character at a time, doubling backslashes so that
 * a literal \x41 cannot pass for an escaped byte.
 */
#include "printable.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace pelk {

std::string printable(std::string_view text) {
  // Controls, format characters and line or paragraph separators fall outside these categories, so
  // a newline comes out as \x0a.
  constexpr std::uint32_t kKept =
      U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // One character; a UTF-8 sequence is at most 4 bytes long.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(4, text.size() - at));
    std::int32_t used = 0;
    UChar32 c = 0;
    // Moves used on by at least one byte, even for ill-formed input (c negative), so the loop
    // always ends.
    U8_NEXT(bytes, used, length, c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0 && (U_GET_GC_MASK(c) & kKept) != 0) {
      out.append(text, at, static_cast<std::size_t>(used));
    } else {
      // Escapes bytes, not the code point: U+0085 gives \xc2\x85.
      for (std::int32_t i = 0; i < used; ++i) {
        out += "\\x";
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
      }
    }
    at += static_cast<std::size_t>(used);
  }
  return out;
}

}  // namespace pelk
