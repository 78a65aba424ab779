#pragma once
// Shared inside the display module: the surfaces' private state, the presenter, clipped
// fills and copies.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "ddraw.h"
#include "pacing.h"

namespace pelk {

// Largest surface side we create or load.
constexpr int kMaxSurfaceSide = 8192;
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;

// Shows frames: on the game window through an SDL renderer, or into headlessScreen() for a
// window without SDL window. Owned by the DirectDraw7 object; the primary surface refers to it
// weakly, so releasing dd ends presenting even while someone still holds the primary.
class Presenter {
 public:
  explicit Presenter(Window& window);  // throws DisplayError
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // Presents one 640 x 480 RGB565 frame and holds the pass rate at 60 per second.
  void flip(SDL_Surface* frame);
  // Leaves full screen; the renderer stays.
  void leaveFullScreen();
  // Destroys renderer and texture and leaves full screen (if the window still exists).
  void shutdown();

 private:
  void present(SDL_Surface* frame);
  void presentHeadless(SDL_Surface* frame);
  SDL_Window* liveWindow() const;  // nullptr once the window or SDL's video is gone

  bool headless_ = false;
  Uint32 windowId_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  FramePacer pacer_;
};

struct DirectDrawSurface7::Private {
  enum class Kind { kOffscreen, kPrimary, kBackBuffer };
  Kind kind = Kind::kOffscreen;
  std::uint32_t fillRgb = 0;  // colours as the game gave them (r + 256 g + 65536 b)
  std::uint32_t foreRgb = 0;
  Uint32 fill = 0;  // the same, mapped to RGB565
  Uint32 fore = 0;
  bool dcOut = false;
  std::shared_ptr<DirectDrawSurface7> back;  // primary: the attached back buffer
  std::weak_ptr<Presenter> presenter;        // primary: what shows it
};

struct DirectDraw7::Private {
  Window* window = nullptr;
  std::int32_t cooperativeFlags = 0;
  std::shared_ptr<Presenter> presenter;
};

// Fills [x0, x1) x [y0, y1), clipped to the surface. Any int32 corners.
int fillClipped(SDL_Surface* s, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                Uint32 color);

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
