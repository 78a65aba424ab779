// Fuzzes the settings reader against std::from_chars: on every text of the reader's grammar
// (blanks, sign, digits with one point, exponent) both give the same number or both refuse.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/setting.h"

namespace {

[[noreturn]] void fail(std::string_view text, const char* what) {
  std::fprintf(stderr, "setting_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// The reference: from_chars on the text without its blanks and its plus sign. A value out of
// range is zero when it is too small for a double, and refused when it is too large.
std::optional<double> reference(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  // from_chars also reads "inf", "nan" and hexadecimal-free forms the reader does not: only
  // digits, points, signs and exponent letters are the reader's grammar.
  for (char c : text) {
    if (std::strchr("0123456789.+-eE", c) == nullptr) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (end != text.data() + text.size() || text.empty()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    const std::string copy(text);
    const double s = std::strtod(copy.c_str(), nullptr);  // the "C" locale: a point
    if (std::isinf(s)) return std::nullopt;
    return s;
  }
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto got = pelk::parseSetting(text, ".");
  const auto want = reference(text);
  if (got.has_value() != want.has_value())
    fail(text, got ? "accepted, from_chars refuses" : "refused, from_chars reads it");
  if (got && (*got != *want || std::signbit(*got) != std::signbit(*want))) {
    fail(text, "another value than from_chars");
  }
  // The user's own separator reads as a point.
  if (size > 0 && text.find(',') == std::string_view::npos) {
    std::string comma(text);
    if (const auto p = comma.find('.'); p != std::string::npos) comma[p] = ',';
    const auto withComma = pelk::parseSetting(comma, ",");
    if (withComma.has_value() != got.has_value() || (got && *withComma != *got)) {
      fail(text, "another result with a comma for the point");
    }
  }
  return 0;
}
