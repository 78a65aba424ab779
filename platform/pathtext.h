#pragma once
// File names as the game's text and back. The game keeps a file's name in a std::string: on
// POSIX systems its bytes exactly as the system gives them (a name that is not UTF-8 included),
// on Windows its UTF-16 name as UTF-8.
#include <filesystem>
#include <string>
#include <string_view>

namespace pelk {

// The name of `path` as the game's text; empty for a Windows name that has no UTF-8 form (a
// lone surrogate).
std::string pathText(const std::filesystem::path& path);

// The file named by the game's text `text`; empty for text that is not UTF-8 on Windows.
std::filesystem::path textPath(std::string_view text);

}  // namespace pelk
