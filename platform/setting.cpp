#include "setting.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace pelk {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// For a number that from_chars found out of range: true when it is too close to zero rather
// than too large. `plain` is [-]digits[.digits][e[-]digits] with at least one non-zero digit.
bool tooSmall(const std::string& plain) {
  const std::size_t ePos = plain.find('e');
  const std::string mantissa = plain.substr(0, ePos);
  std::int64_t exponent = 0;
  if (ePos != std::string::npos) {
    const char* first = plain.data() + ePos + 1;
    const char* last = plain.data() + plain.size();
    if (std::from_chars(first, last, exponent).ec != std::errc()) return plain[ePos + 1] == '-';
  }
  // Decimal order of the first non-zero digit, before the exponent.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstDigit = mantissa.find_first_of("123456789");
  const std::int64_t order = firstDigit < point ? static_cast<std::int64_t>(point - firstDigit) - 1
                                                : -static_cast<std::int64_t>(firstDigit - point);
  // The order is at most the text's length; an exponent beyond any text's length decides alone,
  // so it saturates there and the sum cannot overflow.
  constexpr std::int64_t kSaturated = std::int64_t{1} << 48;
  return order + std::clamp(exponent, -kSaturated, kSaturated) < 0;
}

// `plain` read as a double, as from_chars does: out of range only where the value would be 0 or
// infinite (a subnormal value is a value). The standard library's floating-point from_chars
// where it has one; otherwise strtod, which reads the plain form's point whatever the locale in
// the C libraries that lack it (musl under emscripten's libc++).
std::errc readPlain(const std::string& plain, double& value) {
#if defined(__cpp_lib_to_chars)
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (ec == std::errc() && end != plain.data() + plain.size()) return std::errc::invalid_argument;
  return ec;
#else
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(plain.c_str(), &end);
  if (end != plain.c_str() + plain.size()) return std::errc::invalid_argument;
  if (errno == ERANGE && (v == 0 || !std::isfinite(v))) return std::errc::result_out_of_range;
  value = v;
  return std::errc();
#endif
}

}  // namespace

std::optional<double> parseSetting(std::string_view text, std::string_view userDecimal) {
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  text = text.substr(b, e - b);

  // Rebuild the number in the plain form that from_chars reads: [-]digits[.digits][e[-]digits].
  std::string plain;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain += '-';
    ++i;
  }
  int digits = 0;
  bool separator = false;
  while (i < text.size()) {
    if (isDigit(text[i])) {
      plain += text[i++];
      ++digits;
    } else if (!separator && text[i] == '.') {
      plain += '.';
      separator = true;
      ++i;
    } else if (!separator && !userDecimal.empty() && text.substr(i).starts_with(userDecimal)) {
      plain += '.';
      separator = true;
      i += userDecimal.size();
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') plain += '-';
      ++i;
    }
    int expDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
      plain += text[i++];
      ++expDigits;
    }
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const std::errc ec = readPlain(plain, value);
  if (ec == std::errc::result_out_of_range && tooSmall(plain)) return plain[0] == '-' ? -0.0 : 0.0;
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace pelk
