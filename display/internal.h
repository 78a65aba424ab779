#pragma once
// Shared inside the display module: the surfaces' private state, the flip, clipped fills and
// copies.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "ddraw.h"
#include "pacing.h"

namespace pelk {

// Largest surface side we create or load.
constexpr int kMaxSurfaceSide = 8192;

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Shows frames through the system's presenter and holds the pass rate at 60 per second. Owned
// by the DirectDraw7 object; the primary surface refers to it weakly, so releasing dd ends
// presenting even while someone still holds the primary.
class Flipper {
 public:
  explicit Flipper(std::unique_ptr<FramePresenter> out);
  Flipper(const Flipper&) = delete;
  Flipper& operator=(const Flipper&) = delete;

  // Presents one 640 x 480 RGB565 frame and holds the pass rate at 60 per second.
  void flip(SDL_Surface* frame);
  void leaveFullScreen();
  // Destroys the presenter, which gives the desktop back.
  void shutdown();

 private:
  std::unique_ptr<FramePresenter> out_;
  FramePacer pacer_;
};

// Which pixels of a surface a colour-keyed copy takes: worked out once from its pixels and
// key, and again only after they may have changed.
struct KeySpans {
  struct Span {
    std::uint16_t x, n;  // n pixels from column x
  };
  bool valid = false;
  bool anyKeyPixel = false;  // the surface has a source colour key and some pixel of that colour
  std::vector<std::uint32_t> rowStart;  // spans of row y: [rowStart[y], rowStart[y + 1])
  std::vector<Span> spans;
};

// A box not yet painted: a large one (the frame's clear) waits until something needs its
// pixels, so that opaque copies drawn over it (the background, the side menu) cost it nothing.
struct PendingBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;       // what is still to paint, inside the surface
  std::int64_t l = 0, t = 0, r = 0, b = 0;  // the box's own corners, which place its border
  Uint32 fore = 0, fill = 0;
};

struct DirectDrawSurface7::Private {
  enum class Kind { kOffscreen, kPrimary, kBackBuffer };
  Kind kind = Kind::kOffscreen;
  std::uint32_t foreRgb = 0;  // the fore colour as the game gave it (r + 256 g + 65536 b)
  Uint32 fill = 0;            // the fill and fore colours mapped to RGB565
  Uint32 fore = 0;
  bool dcOut = false;
  KeySpans key;                              // for copies from this surface
  PendingBox pending;                        // painted before anything else sees the pixels
  std::shared_ptr<DirectDrawSurface7> back;  // primary: the attached back buffer
  std::weak_ptr<Flipper> flipper;            // primary: what shows it
};

struct DirectDraw7::Private {
  Window* window = nullptr;
  std::shared_ptr<Flipper> flipper;
};

// A copy's rectangles after clipping: w x h pixels from (sx, sy) of the source to (dx, dy).
struct ClippedCopy {
  int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};
// Clips the rectangle (sx, sy, sw, sh) to src, moving the destination with it, then to dst.
// False when nothing is left. Any int32 inputs.
bool clipCopy(const SDL_Surface* src, std::int64_t sx, std::int64_t sy, std::int64_t sw,
              std::int64_t sh, const SDL_Surface* dst, std::int64_t dx, std::int64_t dy,
              ClippedCopy& out);

// Copies the rectangle (sx, sy, sw, sh) of src, clipped to src, to (dx, dy) on dst, clipped to
// dst; uses src's colour key and blend settings as they are. Any int32 inputs.
int blitClipped(SDL_Surface* src, std::int64_t sx, std::int64_t sy, std::int64_t sw,
                std::int64_t sh, SDL_Surface* dst, std::int64_t dx, std::int64_t dy);

// The components of a game colour r + 256 g + 65536 b (bits above 23 are ignored).
inline SDL_Color gameColor(std::uint32_t c) {
  return SDL_Color{static_cast<Uint8>(c & 0xFF), static_cast<Uint8>((c >> 8) & 0xFF),
                   static_cast<Uint8>((c >> 16) & 0xFF), 255};
}

}  // namespace pelk
