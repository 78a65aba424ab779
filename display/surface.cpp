// The surfaces: RGB565 SDL_Surfaces with a fill colour, a fore colour and an optional source
// colour key; boxes, text, colour-keyed copies and the flip of the primary surface.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"
#include "text.h"

namespace pelk {

namespace {

std::uint16_t* row16(SDL_Surface* s, int y) {
  return reinterpret_cast<std::uint16_t*>(static_cast<unsigned char*>(s->pixels) +
                                          static_cast<std::ptrdiff_t>(y) * s->pitch);
}

const std::uint16_t* row16(const SDL_Surface* s, int y) {
  return reinterpret_cast<const std::uint16_t*>(static_cast<const unsigned char*>(s->pixels) +
                                                static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// The runs of pixels other than the key, row by row.
void buildSpans(const SDL_Surface* s, KeySpans& k) {
  Uint32 key = 0;
  k.keyed = SDL_HasColorKey(const_cast<SDL_Surface*>(s)) &&
            SDL_GetColorKey(const_cast<SDL_Surface*>(s), &key) == 0;
  k.anyKeyPixel = false;
  k.rowStart.clear();
  k.spans.clear();
  if (k.keyed) {
    const auto keyPixel = static_cast<std::uint16_t>(key);
    k.rowStart.reserve(static_cast<std::size_t>(s->h) + 1);
    for (int y = 0; y < s->h; ++y) {
      k.rowStart.push_back(static_cast<std::uint32_t>(k.spans.size()));
      const std::uint16_t* row = row16(s, y);
      for (int x = 0; x < s->w;) {
        if (row[x] == keyPixel) {
          k.anyKeyPixel = true;
          ++x;
          continue;
        }
        const int from = x;
        while (x < s->w && row[x] != keyPixel) ++x;
        k.spans.push_back({static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(x - from)});
      }
    }
    k.rowStart.push_back(static_cast<std::uint32_t>(k.spans.size()));
    if (!k.anyKeyPixel) {  // a copy of it is an opaque copy: no spans needed
      k.rowStart.clear();
      k.spans.clear();
    }
  }
  k.valid = true;
}

// Copies c.w x c.h pixels row by row. (The primary and the back buffer share their pixels, so
// source and destination may be the same memory.)
void copyOpaque(const SDL_Surface* src, SDL_Surface* dst, const ClippedCopy& c) {
  const std::size_t bytes = static_cast<std::size_t>(c.w) * 2;
  for (int y = 0; y < c.h; ++y) {
    std::memmove(row16(dst, c.dy + y) + c.dx, row16(src, c.sy + y) + c.sx, bytes);
  }
}

// Copies only the source's spans inside the clipped rectangle.
void copyKeyed(const SDL_Surface* src, const KeySpans& k, SDL_Surface* dst, const ClippedCopy& c) {
  const int x0 = c.sx, x1 = c.sx + c.w;
  for (int y = 0; y < c.h; ++y) {
    const std::uint16_t* from = row16(src, c.sy + y);
    std::uint16_t* to = row16(dst, c.dy + y) + (c.dx - c.sx);
    const auto sy = static_cast<std::size_t>(c.sy + y);
    for (std::uint32_t i = k.rowStart[sy]; i < k.rowStart[sy + 1]; ++i) {
      const int a = std::max<int>(k.spans[i].x, x0);
      const int b = std::min<int>(k.spans[i].x + k.spans[i].n, x1);
      if (a < b) std::memmove(to + a, from + a, static_cast<std::size_t>(b - a) * 2);
    }
  }
}

}  // namespace

void fillClipped(SDL_Surface* s, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                 Uint32 color) {
  x0 = std::max<std::int64_t>(x0, 0);
  y0 = std::max<std::int64_t>(y0, 0);
  x1 = std::min<std::int64_t>(x1, s->w);
  y1 = std::min<std::int64_t>(y1, s->h);
  if (x1 <= x0 || y1 <= y0) return;
  const auto pixel = static_cast<std::uint16_t>(color);
  const auto n = static_cast<std::size_t>(x1 - x0);
  // The first row pixel by pixel, the others copied from it.
  std::uint16_t* first = row16(s, static_cast<int>(y0)) + x0;
  std::fill_n(first, n, pixel);
  for (auto y = static_cast<int>(y0) + 1; y < y1; ++y) std::memcpy(row16(s, y) + x0, first, n * 2);
}

bool clipCopy(const SDL_Surface* src, std::int64_t sx, std::int64_t sy, std::int64_t sw,
              std::int64_t sh, const SDL_Surface* dst, std::int64_t dx, std::int64_t dy,
              ClippedCopy& out) {
  // Clip the source rectangle to the source, moving the destination with it.
  const std::int64_t sx0 = std::max<std::int64_t>(sx, 0);
  const std::int64_t sy0 = std::max<std::int64_t>(sy, 0);
  const std::int64_t sx1 = std::min<std::int64_t>(sx + sw, src->w);
  const std::int64_t sy1 = std::min<std::int64_t>(sy + sh, src->h);
  if (sx1 <= sx0 || sy1 <= sy0) return false;
  const std::int64_t tx = dx + (sx0 - sx);
  const std::int64_t ty = dy + (sy0 - sy);
  // Then the destination rectangle to the destination.
  const std::int64_t dx0 = std::max<std::int64_t>(tx, 0);
  const std::int64_t dy0 = std::max<std::int64_t>(ty, 0);
  const std::int64_t dx1 = std::min<std::int64_t>(tx + (sx1 - sx0), dst->w);
  const std::int64_t dy1 = std::min<std::int64_t>(ty + (sy1 - sy0), dst->h);
  if (dx1 <= dx0 || dy1 <= dy0) return false;
  out.sx = static_cast<int>(sx0 + (dx0 - tx));
  out.sy = static_cast<int>(sy0 + (dy0 - ty));
  out.dx = static_cast<int>(dx0);
  out.dy = static_cast<int>(dy0);
  out.w = static_cast<int>(dx1 - dx0);
  out.h = static_cast<int>(dy1 - dy0);
  return true;
}

int blitClipped(SDL_Surface* src, std::int64_t sx, std::int64_t sy, std::int64_t sw,
                std::int64_t sh, SDL_Surface* dst, std::int64_t dx, std::int64_t dy) {
  ClippedCopy c;
  if (!clipCopy(src, sx, sy, sw, sh, dst, dx, dy, c)) return 0;
  SDL_Rect s{c.sx, c.sy, c.w, c.h};
  SDL_Rect d{c.dx, c.dy, c.w, c.h};
  return SDL_LowerBlit(src, &s, dst, &d);
}

DirectDrawSurface7::DirectDrawSurface7() : p_(std::make_unique<Private>()) {}

DirectDrawSurface7::~DirectDrawSurface7() {
  SDL_FreeSurface(surface_);
}

void DirectDrawSurface7::SetFillColor(std::int32_t color) {
  const SDL_Color c = gameColor(static_cast<std::uint32_t>(color));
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
  p_->key.valid = false;
  fillClipped(surface_, l, t, r, t + 1, p_->fore);                         // top
  if (b - t > 1) fillClipped(surface_, l, b - 1, r, b, p_->fore);          // bottom
  fillClipped(surface_, l, t + 1, l + 1, b - 1, p_->fore);                 // left
  if (r - l > 1) fillClipped(surface_, r - 1, t + 1, r, b - 1, p_->fore);  // right
  fillClipped(surface_, l + 1, t + 1, r - 1, b - 1, p_->fill);             // inside
}

void DirectDrawSurface7::DrawText(std::int32_t x, std::int32_t y, std::string_view text,
                                  bool /*b*/) {
  p_->key.valid = false;
  text::draw(surface_, x, y, text, gameColor(p_->foreRgb));
}

std::int32_t DirectDrawSurface7::BltFast(std::int32_t x, std::int32_t y, DirectDrawSurface7* src,
                                         const RECT& rect, std::int32_t flags) {
  if (src == nullptr || src == this || src->surface_ == nullptr) return DDERR_GENERIC;
  if (rect.Right < rect.Left || rect.Bottom < rect.Top) return DDERR_GENERIC;
  const SDL_Surface* s = src->surface_;
  const std::int64_t w = std::int64_t{rect.Right} - rect.Left;
  const std::int64_t h = std::int64_t{rect.Bottom} - rect.Top;
  ClippedCopy c;
  if (!clipCopy(s, rect.Left, rect.Top, w, h, surface_, x, y, c)) return DD_OK;
  p_->key.valid = false;
  KeySpans& k = src->p_->key;
  if ((flags & DDBLTFAST_SRCCOLORKEY) != 0 && !k.valid) buildSpans(s, k);
  if ((flags & DDBLTFAST_SRCCOLORKEY) != 0 && k.keyed && k.anyKeyPixel) {
    copyKeyed(s, k, surface_, c);
  } else {
    copyOpaque(s, surface_, c);
  }
  return DD_OK;
}

void DirectDrawSurface7::Flip(DirectDrawSurface7* back, std::int32_t /*flags*/) {
  if (p_->kind != Private::Kind::kPrimary) throw DisplayError("Flip: not a primary surface");
  if (back != nullptr && back != p_->back.get()) {
    throw DisplayError("Flip: not this surface's back buffer");
  }
  auto flipper = p_->flipper.lock();
  if (!flipper) throw DisplayError("Flip: the display has been released");
  // The presenter takes the back buffer as it is; the back buffer keeps its content (stale,
  // as after a real flip the game redraws it whole).
  flipper->flip(p_->back->surface_);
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
  p_->key.valid = false;
  if (SDL_SetColorKey(surface_, SDL_TRUE, pixel) != 0) {
    throw DisplayError(std::string("SetColorKey: ") + SDL_GetError());
  }
}

SDL_Surface* DirectDrawSurface7::GetDC() {
  if (p_->dcOut) throw DisplayError("GetDC: already taken");
  p_->dcOut = true;
  p_->key.valid = false;
  return surface_;
}

void DirectDrawSurface7::ReleaseDC(SDL_Surface* dc) {
  if (!p_->dcOut || dc != surface_) throw DisplayError("ReleaseDC: not this surface's");
  p_->dcOut = false;
}

void DirectDrawSurface7::prepareCopies() {
  buildSpans(surface_, p_->key);
}

}  // namespace pelk
