// What tests and tools look at: surface pixels, the font in use and text sizes. An object of its
// own, so that a program that asks for none of it (the game) does not link it.
#include <cstring>

#include "internal.h"
#include "text.h"
#include "textfont.h"

namespace pelk {

SDL_Surface* DirectDrawSurface7::sdl() const {
  p_->key.valid = false;  // whoever takes it may change the pixels
  settle();
  return surface_;
}

int DirectDrawSurface7::width() const {
  return surface_->w;
}

int DirectDrawSurface7::height() const {
  return surface_->h;
}

std::uint16_t DirectDrawSurface7::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) {
    throw DisplayError("pixel: outside the surface");
  }
  settle();
  std::uint16_t v;
  std::memcpy(&v, static_cast<const char*>(surface_->pixels) + y * surface_->pitch + x * 2, 2);
  return v;
}

namespace text {

std::string fontFile() {
  font();
  return state().path;
}

void setFontFile(const std::string& path) {
  Font& f = state();
  f.close();
  f.overridePath = path;
  f.reported = false;
}

SDL_Point size(std::string_view text) {
  TTF_Font* ttf = font();
  SDL_Point p{0, 0};
  if (ttf == nullptr || text.empty()) return p;
  const std::string s(text);
  if (TTF_SizeUTF8(ttf, s.c_str(), &p.x, &p.y) != 0) return SDL_Point{0, 0};
  return p;
}

}  // namespace text
}  // namespace pelk
