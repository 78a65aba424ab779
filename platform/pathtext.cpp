#include "pathtext.h"

#include <system_error>

namespace pelk {

// The standard library's UTF-8 forms of a path are the bytes as they are on POSIX systems and
// a conversion from and to UTF-16 on Windows; it refuses a sequence it cannot convert.
std::string pathText(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::system_error&) {
    return {};
  }
}

std::filesystem::path textPath(std::string_view text) {
  try {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
  } catch (const std::system_error&) {
    return {};
  }
}

}  // namespace pelk
