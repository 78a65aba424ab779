// The font file on Windows: SDL opens a UTF-8 name by its UTF-16 form, with a handle that no
// program started later inherits.
#include "textfont.h"

namespace pelk::text {

SDL_RWops* openFontFile(const std::string& path, std::string& why) {
  SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
  if (rw == nullptr) why = SDL_GetError();
  return rw;
}

}  // namespace pelk::text
