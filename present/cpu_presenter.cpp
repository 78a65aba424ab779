// The CPU presenter: the frame scaled nearest-neighbour into the letterbox of the window's own
// surface (SDL's framebuffer on the window system, X shared memory), with no renderer and no GL.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <array>

#include "platform/error.h"
#include "platform/scaler.h"
#include "present/presenter.h"
#include "present/presenting.h"

namespace pelk {
namespace {

using presenting::leaveFullScreenOf;
using presenting::mapForFirstFrame;
using presenting::shownWithFirstFrame;

class CpuPresenter : public FramePresenter {
 public:
  explicit CpuPresenter(SDL_Window* w) {
    // The window's surface is SDL's own framebuffer on the window system (X shared memory),
    // never a GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    windowId_ = SDL_GetWindowID(w);
    if (windowId_ == 0) fail("SetDisplayMode", SDL_GetError());
    if (SDL_GetRenderer(w) != nullptr) {
      fail("SetDisplayMode: the window already has a renderer");
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
      fail("SetDisplayMode", SDL_GetError());
    SDL_AddEventWatch(&CpuPresenter::watch, this);
  }
  ~CpuPresenter() override {
    SDL_DelEventWatch(&CpuPresenter::watch, this);
    leaveFullScreen();
  }

  void present(const std::uint16_t* pixels, int pitch) override {
    SDL_Window* w = windowId_ == 0 ? nullptr : SDL_GetWindowFromID(windowId_);
    if (w == nullptr) fail("Flip: the game window is gone");
    const bool tellShown = mapForFirstFrame(w, first_);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (s == nullptr) fail("Flip", SDL_GetError());
    // A new surface (the window's size changed) has undefined pixels: paint it whole once.
    const bool fresh = s != surface_ || s->w != scaler_.box().outW || s->h != scaler_.box().outH;
    if (fresh) {
      surface_ = nullptr;
      if (!scaler_.setTarget(s->w, s->h, layoutOf(*s->format))) {
        fail("Flip: cannot draw into a window of format",
             SDL_GetPixelFormatName(s->format->format));
      }
      surface_ = s;
    }
    // The frame rows that differ from the last frame shown, told by a 64-bit hash of each row
    // (one read of the frame, where comparing with a copy of the last one reads both); all of
    // them when the window's pixels may have been lost.
    const bool all = fresh || exposed_;
    exposed_ = false;
    std::array<XXH64_hash_t, kScreenH> hashes;
    for (int y = 0; y < kScreenH; ++y) {
      hashes[static_cast<std::size_t>(y)] = XXH3_64bits(
          reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
          kScreenW * 2);
    }
    int first = 0, end = kScreenH;
    if (!all) {
      auto same = [&](int y) {
        return hashes[static_cast<std::size_t>(y)] == shown_[static_cast<std::size_t>(y)];
      };
      while (first < kScreenH && same(first)) ++first;
      if (first == kScreenH) return;  // nothing changed: the window shows this frame already
      while (end > first && same(end - 1)) --end;
    }
    shown_ = hashes;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) fail("Flip", SDL_GetError());
    // Borders too: in a window, others may have covered them.
    if (all) scaler_.paintBorders(s->pixels, s->pitch);
    const OutputRect out = scaler_.scale(pixels, pitch, s->pixels, s->pitch, first, end);
    const SDL_Rect written{out.x, out.y, out.w, out.h};
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    int rc = 0;
    if (all) {
      rc = SDL_UpdateWindowSurface(w);
    } else if (written.h > 0) {
      rc = SDL_UpdateWindowSurfaceRects(w, &written, 1);
    }
    if (rc != 0) fail("Flip", SDL_GetError());
    if (tellShown) shownWithFirstFrame(w);
  }
  bool followsRetrace() const override { return false; }
  void leaveFullScreen() override { leaveFullScreenOf(windowId_); }

 private:
  // Notes, as events arrive in the pump, that the window system may have lost the window's
  // pixels.
  static int SDLCALL watch(void* self, SDL_Event* e) {
    auto* p = static_cast<CpuPresenter*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == p->windowId_) {
      switch (e->window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          p->exposed_ = true;
          break;
        default:
          break;
      }
    }
    return 0;
  }

  Uint32 windowId_ = 0;
  SDL_Surface* surface_ = nullptr;
  FrameScaler scaler_;
  std::array<XXH64_hash_t, kScreenH> shown_{};  // hashes of the rows of the frame the window shows
  bool exposed_ = true;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<FramePresenter> createCpuPresenter(SDL_Window* window) {
  return std::make_unique<CpuPresenter>(window);
}

}  // namespace pelk
