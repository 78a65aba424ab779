// The surfaces: RGB565 SDL_Surfaces with a fill colour, a fore colour and an optional source
// colour key; boxes, text, colour-keyed copies and the flip of the primary surface.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"
#include "text.h"

namespace pelk {

int fillClipped(SDL_Surface* s, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                Uint32 color) {
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, s->w);
  y1 = std::min<std::int64_t>(y1, s->h);
  if (x1 <= x0 || y1 <= y0) return 0;
  SDL_Rect r{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
             static_cast<int>(y1 - y0)};
  return SDL_FillRect(s, &r, color);
}

int blitClipped(SDL_Surface* src, std::int64_t sx, std::int64_t sy, std::int64_t sw,
                std::int64_t sh, SDL_Surface* dst, std::int64_t dx, std::int64_t dy) {
  // Clip the source rectangle to the source, moving the destination with it.
  const std::int64_t sx0 = std::max<std::int64_t>(sx, 0);
  const std::int64_t sy0 = std::max<std::int64_t>(sy, 0);
  const std::int64_t sx1 = std::min<std::int64_t>(sx + sw, src->w);
  const std::int64_t sy1 = std::min<std::int64_t>(sy + sh, src->h);
  if (sx1 <= sx0 || sy1 <= sy0) return 0;
  const std::int64_t tx = dx + (sx0 - sx);
  const std::int64_t ty = dy + (sy0 - sy);
  // Then the destination rectangle to the destination.
  const std::int64_t dx0 = std::max<std::int64_t>(tx, 0);
  const std::int64_t dy0 = std::max<std::int64_t>(ty, 0);
  const std::int64_t dx1 = std::min<std::int64_t>(tx + (sx1 - sx0), dst->w);
  const std::int64_t dy1 = std::min<std::int64_t>(ty + (sy1 - sy0), dst->h);
  if (dx1 <= dx0 || dy1 <= dy0) return 0;
  SDL_Rect s{static_cast<int>(sx0 + (dx0 - tx)), static_cast<int>(sy0 + (dy0 - ty)),
             static_cast<int>(dx1 - dx0), static_cast<int>(dy1 - dy0)};
  SDL_Rect d{static_cast<int>(dx0), static_cast<int>(dy0), s.w, s.h};
  return SDL_LowerBlit(src, &s, dst, &d);
}

DirectDrawSurface7::DirectDrawSurface7() : p_(std::make_unique<Private>()) {}

DirectDrawSurface7::~DirectDrawSurface7() {
  SDL_FreeSurface(surface_);
}

void DirectDrawSurface7::SetFillColor(std::int32_t color) {
  p_->fillRgb = static_cast<std::uint32_t>(color);
  const SDL_Color c = gameColor(p_->fillRgb);
  p_->fill = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
}

void DirectDrawSurface7::SetForeColor(std::int32_t color) {
  p_->foreRgb = static_cast<std::uint32_t>(color);
  const SDL_Color c = gameColor(p_->foreRgb);
  p_->fore = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
}

void DirectDrawSurface7::DrawBox(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2) {
  if (x2 <= x1 || y2 <= y1) return;  // inverted or empty corners paint nothing
  const std::int64_t l = x1, t = y1, r = x2, b = y2;
  int rc = 0;
  rc |= fillClipped(surface_, l, t, r, t + 1, p_->fore);                         // top
  if (b - t > 1) rc |= fillClipped(surface_, l, b - 1, r, b, p_->fore);          // bottom
  rc |= fillClipped(surface_, l, t + 1, l + 1, b - 1, p_->fore);                 // left
  if (r - l > 1) rc |= fillClipped(surface_, r - 1, t + 1, r, b - 1, p_->fore);  // right
  rc |= fillClipped(surface_, l + 1, t + 1, r - 1, b - 1, p_->fill);             // inside
  if (rc != 0) throw DisplayError(std::string("DrawBox: ") + SDL_GetError());
}

void DirectDrawSurface7::DrawText(std::int32_t x, std::int32_t y, std::string_view text,
                                  bool /*b*/) {
  text::draw(surface_, x, y, text, gameColor(p_->foreRgb));
}

std::int32_t DirectDrawSurface7::BltFast(std::int32_t x, std::int32_t y, DirectDrawSurface7* src,
                                         const RECT& rect, std::int32_t flags) {
  if (src == nullptr || src == this || src->surface_ == nullptr) return DDERR_GENERIC;
  if (rect.Right < rect.Left || rect.Bottom < rect.Top) return DDERR_GENERIC;
  SDL_Surface* s = src->surface_;
  const std::int64_t w = std::int64_t{rect.Right} - rect.Left;
  const std::int64_t h = std::int64_t{rect.Bottom} - rect.Top;
  Uint32 key = 0;
  const bool unkey = (flags & DDBLTFAST_SRCCOLORKEY) == 0 && SDL_GetColorKey(s, &key) == 0;
  if (unkey) SDL_SetColorKey(s, SDL_FALSE, 0);
  const int rc = blitClipped(s, rect.Left, rect.Top, w, h, surface_, x, y);
  if (unkey) SDL_SetColorKey(s, SDL_TRUE, key);
  return rc == 0 ? DD_OK : DDERR_GENERIC;
}

void DirectDrawSurface7::Flip(DirectDrawSurface7* back, std::int32_t /*flags*/) {
  if (p_->kind != Private::Kind::kPrimary) throw DisplayError("Flip: not a primary surface");
  if (back != nullptr && back != p_->back.get()) {
    throw DisplayError("Flip: not this surface's back buffer");
  }
  auto presenter = p_->presenter.lock();
  if (!presenter) throw DisplayError("Flip: the display has been released");
  // The primary keeps what is on screen; the back buffer keeps its content (stale, as after a
  // real flip the game redraws it whole).
  SDL_Surface* b = p_->back->surface_;
  std::memcpy(surface_->pixels, b->pixels, static_cast<std::size_t>(b->pitch) * b->h);
  presenter->flip(surface_);
}

std::shared_ptr<DirectDrawSurface7> DirectDrawSurface7::GetAttachedSurface(const DDSCAPS2& caps) {
  if (p_->kind != Private::Kind::kPrimary || (caps.lCaps & DDSCAPS_BACKBUFFER) == 0) {
    throw DisplayError("GetAttachedSurface: no such attached surface");
  }
  return p_->back;
}

void DirectDrawSurface7::restore() {
  // Our surfaces live in system memory and are never lost.
  if (surface_ == nullptr) throw DisplayError("restore: no surface");
}

void DirectDrawSurface7::SetColorKey(std::int32_t flags, const DDCOLORKEY& key) {
  if ((flags & DDCKEY_SRCBLT) == 0) throw DisplayError("SetColorKey: only source keys");
  // The key is a pixel value of the surface's own format; one colour (low), as the game uses.
  const Uint32 pixel = static_cast<std::uint32_t>(key.low) & 0xFFFFu;
  if (SDL_SetColorKey(surface_, SDL_TRUE, pixel) != 0) {
    throw DisplayError(std::string("SetColorKey: ") + SDL_GetError());
  }
}

SDL_Surface* DirectDrawSurface7::GetDC() {
  if (p_->dcOut) throw DisplayError("GetDC: already taken");
  p_->dcOut = true;
  return surface_;
}

void DirectDrawSurface7::ReleaseDC(SDL_Surface* dc) {
  if (!p_->dcOut || dc != surface_) throw DisplayError("ReleaseDC: not this surface's");
  p_->dcOut = false;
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
  std::uint16_t v;
  std::memcpy(&v, static_cast<const char*>(surface_->pixels) + y * surface_->pitch + x * 2, 2);
  return v;
}

}  // namespace pelk
