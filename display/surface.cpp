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
  const bool keyed = SDL_HasColorKey(const_cast<SDL_Surface*>(s)) &&
                     SDL_GetColorKey(const_cast<SDL_Surface*>(s), &key) == 0;
  k.anyKeyPixel = false;
  k.rowStart.clear();
  k.spans.clear();
  if (keyed) {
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

// Copies only the source's spans inside the clipped rectangle. A row's spans are in order, so
// the first one that reaches the rectangle is found by bisection and the walk stops at its right
// edge: a copy costs what it shows, however wide the source.
void copyKeyed(const SDL_Surface* src, const KeySpans& k, SDL_Surface* dst, const ClippedCopy& c) {
  const int x0 = c.sx, x1 = c.sx + c.w;
  const auto endsBefore = [x0](const KeySpans::Span& s) { return s.x + s.n <= x0; };
  for (int y = 0; y < c.h; ++y) {
    const int sy = c.sy + y;
    const std::uint16_t* from = row16(src, sy);
    std::uint16_t* to = row16(dst, c.dy + y) + (c.dx - c.sx);
    const auto row = static_cast<std::size_t>(sy);
    const KeySpans::Span* const last = k.spans.data() + k.rowStart[row + 1];
    for (auto s = std::partition_point(k.spans.data() + k.rowStart[row], last, endsBefore);
         s != last && s->x < x1; ++s) {
      const int a = std::max<int>(s->x, x0);
      const int n = std::min<int>(s->x + s->n, x1) - a;
      std::memmove(to + a, from + a, static_cast<std::size_t>(n) * 2);
    }
  }
}

// Boxes of at least a quarter of the screen (the frame's clear) may wait as the surface's
// pending box.
constexpr std::int64_t kPendingArea = kScreenW * kScreenH / 4;

bool isEmpty(const PendingBox& f) {
  return f.x1 <= f.x0 || f.y1 <= f.y0;
}

bool overlaps(const PendingBox& f, int x0, int y0, int x1, int y1) {
  return x0 < f.x1 && f.x0 < x1 && y0 < f.y1 && f.y0 < y1;
}

// Takes [x0, x1) x [y0, y1), about to be painted over in full, out of the pending box. False
// when what would be left is not one rectangle: then the pending box must be painted first.
bool uncover(PendingBox& f, int x0, int y0, int x1, int y1) {
  if (isEmpty(f) || !overlaps(f, x0, y0, x1, y1)) return true;
  const bool acrossX = x0 <= f.x0 && x1 >= f.x1;
  const bool acrossY = y0 <= f.y0 && y1 >= f.y1;
  if (acrossX && acrossY) {
    f = {};
  } else if (acrossX && y0 <= f.y0) {
    f.y0 = y1;
  } else if (acrossX && y1 >= f.y1) {
    f.y1 = y0;
  } else if (acrossY && x0 <= f.x0) {
    f.x0 = x1;
  } else if (acrossY && x1 >= f.x1) {
    f.x1 = x0;
  } else {
    return false;
  }
  return true;
}

// The part [x0, x1) x [y0, y1) of the box [l, r) x [t, b) in one pass over its rows: the box's
// top and bottom rows in `fore`, the others `fill` between a `fore` pixel at each end. Each
// kind of row is made once and copied to the others.
void paintBox(SDL_Surface* s, const PendingBox& p) {
  if (isEmpty(p)) return;
  const auto n = static_cast<std::size_t>(p.x1 - p.x0);
  const auto fore = static_cast<std::uint16_t>(p.fore);
  const std::uint16_t* edge = nullptr;
  const std::uint16_t* middle = nullptr;
  for (int y = p.y0; y < p.y1; ++y) {
    std::uint16_t* row = row16(s, y) + p.x0;
    const bool isEdge = y == p.t || y == p.b - 1;
    const std::uint16_t*& made = isEdge ? edge : middle;
    if (made != nullptr) {
      std::memcpy(row, made, n * 2);
      continue;
    }
    std::fill_n(row, n, isEdge ? fore : static_cast<std::uint16_t>(p.fill));
    if (!isEdge && p.l >= p.x0 && p.l < p.x1) row[p.l - p.x0] = fore;
    if (!isEdge && p.r - 1 >= p.x0 && p.r - 1 < p.x1) row[p.r - 1 - p.x0] = fore;
    made = row;
  }
}

void paintPending(SDL_Surface* s, PendingBox& f) {
  paintBox(s, f);
  f = {};
}

}  // namespace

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
  p_->key.valid = false;
  // A primary's pixels are its back buffer's, and so is what is pending on them.
  const bool mayWait = p_->kind != Private::Kind::kPrimary;
  if (!mayWait) settle();
  const int w = surface_->w, h = surface_->h;
  const auto clip = [](std::int64_t v, int side) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, side));
  };
  PendingBox box{clip(x1, w), clip(y1, h), clip(x2, w), clip(y2, h)};
  box.l = x1, box.t = y1, box.r = x2, box.b = y2;
  box.fore = p_->fore, box.fill = p_->fill;
  if (isEmpty(box)) return;
  PendingBox& f = p_->pending;
  if (!uncover(f, box.x0, box.y0, box.x1, box.y1)) paintPending(surface_, f);
  if (mayWait && isEmpty(f) && std::int64_t{box.x1 - box.x0} * (box.y1 - box.y0) >= kPendingArea) {
    f = box;
  } else {
    paintBox(surface_, box);
  }
}

void DirectDrawSurface7::DrawText(std::int32_t x, std::int32_t y, std::string_view text,
                                  bool /*b*/) {
  p_->key.valid = false;
  settle();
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
  src->settle();
  KeySpans& k = src->p_->key;
  const bool wantKey = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
  if (wantKey && !k.valid) buildSpans(s, k);
  const bool keyed = wantKey && k.anyKeyPixel;
  // What is pending under the copy: covered by an opaque one, shown through a keyed one.
  PendingBox& f = p_->pending;
  if (p_->kind == Private::Kind::kPrimary) {
    settle();
  } else if (keyed ? overlaps(f, c.dx, c.dy, c.dx + c.w, c.dy + c.h)
                   : !uncover(f, c.dx, c.dy, c.dx + c.w, c.dy + c.h)) {
    paintPending(surface_, f);
  }
  if (keyed) {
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
  settle();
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
  settle();
  return surface_;
}

void DirectDrawSurface7::ReleaseDC(SDL_Surface* dc) {
  if (!p_->dcOut || dc != surface_) throw DisplayError("ReleaseDC: not this surface's");
  p_->dcOut = false;
}

void DirectDrawSurface7::prepareCopies() {
  settle();
  buildSpans(surface_, p_->key);
}

void DirectDrawSurface7::settle() const {
  const DirectDrawSurface7& owner =
      p_->kind == Private::Kind::kPrimary && p_->back ? *p_->back : *this;
  paintPending(owner.surface_, owner.p_->pending);
}

}  // namespace pelk
