// The font file on POSIX systems: opened close-on-exec by fopen's "e" (SDL's own open is not).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "textfont.h"

namespace pelk::text {

SDL_RWops* openFontFile(const std::string& path, std::string& why) {
  std::FILE* file = std::fopen(path.c_str(), "rbe");
  if (file == nullptr) {
    why = std::strerror(errno);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
  if (rw == nullptr) {
    why = SDL_GetError();
    std::fclose(file);
  }
  return rw;
}

}  // namespace pelk::text
