// DrawText's letters: one bold sans-serif face, opened once, and a small cache of rendered
// texts (the game draws the same two titles every frame).
#include "text.h"

#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "internal.h"
#include "textfont.h"

namespace pelk::text {

Font& state() {
  static Font f;
  return f;
}

TTF_Font* font() {
  Font& f = state();
  if (f.tried) return f.font;
  f.tried = true;
  std::string problem;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    problem = std::string("SDL_ttf: ") + TTF_GetError();
  } else {
    bool isBold = true;
    f.path = f.overridePath.empty() ? findFont(isBold) : f.overridePath;
    if (f.path.empty()) {
      problem = std::string("no sans-serif font found through ") + kFontSource;
    } else if (SDL_RWops* file = openFontFile(f.path, problem); file == nullptr) {
      problem = f.path + ": " + problem;
    } else if ((f.font = TTF_OpenFontRW(file, 1, kFontSize)) == nullptr) {
      problem = f.path + ": " + TTF_GetError();
    } else if (!isBold) {
      TTF_SetFontStyle(f.font, TTF_STYLE_BOLD);  // synthesised bold
    }
  }
  if (f.font == nullptr) {
    f.path.clear();
    if (!f.reported) {
      f.reported = true;
      std::fprintf(stderr, "pelk: no font for the game's text, drawing none (%s)\n",
                   problem.c_str());
    }
  }
  return f.font;
}

namespace {

// The text rendered solid: an 8-bit surface whose index 0 is the keyed background and
// index 1 the letters.
SDL_Surface* rendered(std::string_view text) {
  Font& f = state();
  for (auto it = f.cache.begin(); it != f.cache.end(); ++it) {
    if (it->first == text) {
      if (it != f.cache.begin()) {
        auto entry = std::move(*it);
        f.cache.erase(it);
        f.cache.push_front(std::move(entry));
      }
      return f.cache.front().second.get();
    }
  }
  TTF_Font* ttf = font();
  if (ttf == nullptr || text.empty()) return nullptr;
  const std::string s(text);
  SurfacePtr surface(TTF_RenderUTF8_Solid(ttf, s.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!surface) return nullptr;
  if (f.cache.size() >= kCacheSize) f.cache.pop_back();
  f.cache.emplace_front(s, std::move(surface));
  return f.cache.front().second.get();
}

}  // namespace

void draw(SDL_Surface* dst, std::int64_t x, std::int64_t y, std::string_view text,
          SDL_Color color) {
  SDL_Surface* s = rendered(text);
  if (s == nullptr || s->format->palette == nullptr || s->format->palette->ncolors < 2) return;
  color.a = 255;
  // A new palette colour makes SDL work out the copy's mapping again; the game draws each
  // text in one colour, so that is done once.
  const SDL_Color& now = s->format->palette->colors[1];
  if (now.r != color.r || now.g != color.g || now.b != color.b || now.a != color.a) {
    SDL_SetPaletteColors(s->format->palette, &color, 1, 1);
  }
  blitClipped(s, 0, 0, s->w, s->h, dst, x, y);
}

}  // namespace pelk::text
