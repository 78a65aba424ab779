// The game's face in the browser: a bold sans-serif shipped with the page, at a fixed place in
// its file system (web/CMakeLists.txt puts it there).
#include "textfont.h"

namespace pelk::text {

const char kFontSource[] = "the page's files";

std::string findFont(bool& isBold) {
  isBold = true;
  return "/fonts/game.ttf";
}

}  // namespace pelk::text
