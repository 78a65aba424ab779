// The DirectDraw object and the flip: the system's presenter shows the back buffer on the game
// window in full screen (or, headless, in memory); the pacer holds 60 passes a second.
#include <SDL.h>

#include <stdexcept>
#include <string>

#include "internal.h"

namespace pelk {
namespace {

SDL_Surface* newSurface(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
  if (s == nullptr) fail("CreateSurface", SDL_GetError());
  return s;
}

}  // namespace

// Where the display refreshes at 60 Hz and the present waits for the retrace, presents that
// land within this much of their deadline follow the display's beat.
constexpr double kVsyncSnap = 0.004;

Flipper::Flipper(std::unique_ptr<FramePresenter> out)
    : out_(std::move(out)), pacer_(out_ && out_->followsRetrace() ? kVsyncSnap : 0) {}

void Flipper::flip(SDL_Surface* frame) {
  if (!out_) throw DisplayError("Flip: the display has been released");
  pacer_.frame(sys().clock(), [&] {
    out_->present(static_cast<const std::uint16_t*>(frame->pixels), frame->pitch);
  });
}

void Flipper::leaveFullScreen() {
  if (out_) out_->leaveFullScreen();
}

void Flipper::shutdown() {
  out_.reset();
}

DirectDraw7::DirectDraw7() : p_(std::make_unique<Private>()) {}

DirectDraw7::~DirectDraw7() {
  if (p_->flipper) p_->flipper->shutdown();
}

void DirectDraw7::SetCooperativeLevel(Window& window, std::int32_t /*flags*/) {
  p_->window = &window;
}

void DirectDraw7::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                                 std::int32_t /*refresh*/, std::int32_t /*flags*/) {
  if (p_->window == nullptr) throw DisplayError("SetDisplayMode: no cooperative level set");
  if (width != kScreenW || height != kScreenH || bpp != 16) {
    throw DisplayError("SetDisplayMode: only 640 x 480 x 16 is offered");
  }
  if (p_->flipper) p_->flipper->shutdown();
  p_->flipper.reset();
  p_->flipper = std::make_shared<Flipper>(sys().createPresenter(*p_->window));
}

void DirectDraw7::leaveFullScreen() {
  if (p_->flipper) p_->flipper->leaveFullScreen();
}

std::shared_ptr<DirectDrawSurface7> DirectDraw7::CreateSurface(const DDSURFACEDESC2& desc) {
  if ((desc.lFlags & DDSD_CAPS) == 0) throw DisplayError("CreateSurface: no caps");
  const std::int32_t caps = desc.ddsCaps.lCaps;
  auto make = [](int w, int h, DirectDrawSurface7::Private::Kind kind) {
    std::shared_ptr<DirectDrawSurface7> s(new DirectDrawSurface7());
    s->surface_ = newSurface(w, h);
    s->p_->kind = kind;
    // Black fill and fore colours until the game sets them.
    return s;
  };
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    if (!p_->flipper) throw DisplayError("CreateSurface: no display mode set");
    if ((desc.lFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc.lBackBufferCount != 1 ||
        (caps & DDSCAPS_FLIP) == 0 || (caps & DDSCAPS_COMPLEX) == 0) {
      throw DisplayError("CreateSurface: the primary needs a flip chain of one back buffer");
    }
    // The primary is what the screen shows: the back buffer as last flipped. It has no
    // pixels of its own; its surface is a view of the back buffer's, and a flip hands the back
    // buffer to the presenter without a copy.
    auto back = make(kScreenW, kScreenH, DirectDrawSurface7::Private::Kind::kBackBuffer);
    std::shared_ptr<DirectDrawSurface7> front(new DirectDrawSurface7());
    SDL_Surface* b = back->surface_;
    front->surface_ = SDL_CreateRGBSurfaceWithFormatFrom(b->pixels, b->w, b->h, 16, b->pitch,
                                                         SDL_PIXELFORMAT_RGB565);
    if (front->surface_ == nullptr) fail("CreateSurface", SDL_GetError());
    front->p_->kind = DirectDrawSurface7::Private::Kind::kPrimary;
    front->p_->back = std::move(back);
    front->p_->flipper = p_->flipper;
    return front;
  }
  if ((caps & DDSCAPS_OFFSCREENPLAIN) == 0) throw DisplayError("CreateSurface: unknown caps");
  if ((desc.lFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) {
    throw DisplayError("CreateSurface: no size");
  }
  if (desc.lWidth < 1 || desc.lHeight < 1 || desc.lWidth > kMaxSurfaceSide ||
      desc.lHeight > kMaxSurfaceSide) {
    throw DisplayError("CreateSurface: size " + std::to_string(desc.lWidth) + " x " +
                       std::to_string(desc.lHeight) + " refused");
  }
  return make(desc.lWidth, desc.lHeight, DirectDrawSurface7::Private::Kind::kOffscreen);
}

std::shared_ptr<DirectDraw7> DirectX7::DirectDrawCreate(std::string_view guid) {
  if (!guid.empty()) throw DisplayError("DirectDrawCreate: only the default driver");
  return std::shared_ptr<DirectDraw7>(new DirectDraw7());
}

std::unique_ptr<DirectInput> DirectX7::DirectInputCreate() {
  return pelk::DirectInputCreate();
}

}  // namespace pelk
