#pragma once
// The one reader of the launcher's two settings, shared by the launcher (which refuses bad
// text before the game opens) and the game view (which converts the text it reads).
#include <optional>
#include <string_view>

namespace pelk {

// What the launcher's error panel says of a setting that is not a number; the game view says the
// same if such a setting reaches it.
inline constexpr std::string_view kSettingsNotNumbers = "ERROR : 설정창엔 숫자만 들어가야 합니다.";

// Accepts optional blanks, an optional sign, digits with at most one decimal separator (a point,
// or the user's own separator), and an optional exponent; the value must be finite.
// Anything else (empty text, "abc", "1,2,3", "nan", "inf", "1e999") gives no value.
std::optional<double> parseSetting(std::string_view text, std::string_view userDecimal = ".");

}  // namespace pelk
