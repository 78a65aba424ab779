#pragma once
// The one reader of the launcher's two settings, shared by the launcher (which refuses bad
// text before the game opens) and the game view (which converts the text it reads).
#include <optional>
#include <string_view>

namespace pelk {

// Accepts optional blanks, an optional sign, digits with at most one decimal separator (a point,
// or the user's own separator), and an optional exponent; the value must be finite.
// Anything else (empty text, "abc", "1,2,3", "nan", "inf", "1e999") gives no value.
std::optional<double> parseSetting(std::string_view text, std::string_view userDecimal = ".");

}  // namespace pelk
