#include "printable.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "printable_table.h"

namespace pelk {
namespace {

constexpr char32_t kNone = 0xFFFFFFFF;

// The character that `text` starts with, if it is whole, well-formed UTF-8 (no overlong form,
// no surrogate, nothing past U+10FFFF), and how many bytes it takes; kNone and 1 otherwise: a
// byte that begins no character is shown alone, and the bytes after it are looked at afresh.
char32_t decode(std::string_view text, std::size_t& used) {
  used = 1;
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return lead;
  std::size_t follow = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // no overlong form
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return kNone;
  }
  if (text.size() <= follow) return kNone;
  for (std::size_t i = 1; i <= follow; ++i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < low || b > high) return kNone;
    low = 0x80;
    high = 0xBF;
    c = (c << 6) | (b & 0x3Fu);
  }
  used = follow + 1;
  return c;
}

// Whether `c` is in one of the table's runs.
bool kept(char32_t c) {
  const auto* run = std::upper_bound(std::begin(kPrintableRuns), std::end(kPrintableRuns), c,
                                     [](char32_t v, const PrintableRun& r) { return v < r.first; });
  return run != std::begin(kPrintableRuns) && c <= std::prev(run)->last;
}

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t used = 1;
    const char32_t c = decode(text.substr(at), used);
    if (c == '\\') {
      out += "\\\\";
    } else if (c != kNone && kept(c)) {
      out.append(text, at, used);
    } else {
      for (std::size_t i = 0; i < used; ++i) {
        const auto b = static_cast<std::uint8_t>(text[at + i]);
        out += "\\x";
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
    }
    at += used;
  }
  return out;
}

}  // namespace pelk
