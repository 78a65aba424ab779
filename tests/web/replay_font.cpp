// pelk-replay under node takes the face the native build finds through fontconfig, so that its
// frames are the native build's (the page ships its own copy of the letters it draws).
#include "display/text.h"

namespace {

const bool kFontSet = [] {
  pelk::text::setFontFile(PELK_GAME_FONT);
  return true;
}();

}  // namespace
