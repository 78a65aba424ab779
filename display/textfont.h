#pragma once
// Inside the display module: the one font DrawText uses, opened on first use.
#include <SDL_ttf.h>

#include <deque>
#include <string>
#include <utility>

#include "internal.h"

namespace pelk::text {

// Point size at 72 dpi, i.e. pixels: lines 13 px high, "COUNT" 43 px wide in DejaVu Sans
// Bold, so it fits over a 50 px gauge.
constexpr int kFontSize = 11;
constexpr std::size_t kCacheSize = 32;

struct Font {
  std::string overridePath;
  bool tried = false;
  bool reported = false;
  std::string path;
  TTF_Font* font = nullptr;
  std::deque<std::pair<std::string, SurfacePtr>> cache;  // most recent first

  ~Font() { close(); }
  void close() {
    cache.clear();
    if (font != nullptr && TTF_WasInit()) TTF_CloseFont(font);
    font = nullptr;
    tried = false;
  }
};

Font& state();
// The file of the best bold sans-serif face the system knows, and whether it is bold itself
// (empty when there is none). Where the system keeps its fonts: fontmatch_*.cpp.
std::string findFont(bool& isBold);
// What findFont asks, for a message when it finds nothing: "fontconfig", "DirectWrite".
extern const char kFontSource[];
// The font file at `path` (the game's text, see platform/pathtext.h), opened so that no program
// started later inherits it; SDL_ttf closes it with the font. nullptr, with the reason in `why`,
// when it does not open. (fontfile_*.cpp: how depends on the system.)
SDL_RWops* openFontFile(const std::string& path, std::string& why);
// The font, opened on the first call (nullptr, reported once, when there is none).
TTF_Font* font();

}  // namespace pelk::text
