// The DirectDraw object and the presenter: the game window in desktop full screen, the
// 640 x 480 back buffer scaled into it with its aspect kept, or a headless screen in memory.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <string>

#include "internal.h"

namespace pelk {
namespace {

HeadlessScreen headless;

[[noreturn]] void fail(const char* what) {
  throw DisplayError(std::string(what) + ": " + SDL_GetError());
}

SDL_Surface* newSurface(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
  if (s == nullptr) fail("CreateSurface");
  return s;
}

}  // namespace

HeadlessScreen& headlessScreen() {
  return headless;
}

void resetHeadlessScreen() {
  headless = HeadlessScreen{};
}

// Where the display refreshes at 60 Hz and the renderer waits for the retrace, presents that
// land within this much of their deadline follow the display's beat.
constexpr double kVsyncSnap = 0.004;

Presenter::Presenter(Window& window) {
  SDL_Window* w = window.sdl();
  if (w == nullptr) {
    headless_ = true;
    return;
  }
  windowId_ = SDL_GetWindowID(w);
  if (windowId_ == 0) fail("SetDisplayMode");
  if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) fail("SetDisplayMode");
  renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    SDL_SetWindowFullscreen(w, 0);
    fail("SetDisplayMode: renderer");
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                               kScreenW, kScreenH);
  if (texture_ == nullptr || SDL_RenderSetLogicalSize(renderer_, kScreenW, kScreenH) != 0 ||
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0) {
    const std::string err = SDL_GetError();
    shutdown();
    throw DisplayError("SetDisplayMode: " + err);
  }
  // Trust the retrace only where it beats at 60 Hz; elsewhere the clock alone paces.
  SDL_RendererInfo info{};
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(w);
  if (SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
      index >= 0 && SDL_GetDesktopDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 59 &&
      mode.refresh_rate <= 61) {
    pacer_ = FramePacer(kVsyncSnap);
  }
}

Presenter::~Presenter() {
  shutdown();
}

SDL_Window* Presenter::liveWindow() const {
  if (windowId_ == 0) return nullptr;
  SDL_Window* w = SDL_GetWindowFromID(windowId_);
  // SDL destroys a window's renderer with the window; ours is gone if it is not the one there.
  if (w == nullptr || SDL_GetRenderer(w) != renderer_) return nullptr;
  return w;
}

void Presenter::leaveFullScreen() {
  if (windowId_ == 0) return;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId_)) SDL_SetWindowFullscreen(w, 0);
}

void Presenter::shutdown() {
  if (windowId_ == 0) return;
  if (SDL_Window* w = liveWindow()) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    SDL_SetWindowFullscreen(w, 0);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  windowId_ = 0;
}

void Presenter::flip(SDL_Surface* frame) {
  pacer_.frame(sys().clock(), [&] { present(frame); });
}

void Presenter::present(SDL_Surface* frame) {
  if (headless_) {
    presentHeadless(frame);
  } else {
    if (liveWindow() == nullptr) throw DisplayError("Flip: the game window is gone");
    if (SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer_) != 0 ||
        SDL_UpdateTexture(texture_, nullptr, frame->pixels, frame->pitch) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
      fail("Flip");
    }
    SDL_RenderPresent(renderer_);
  }
  if (headless.onPresent) headless.onPresent();
}

void Presenter::presentHeadless(SDL_Surface* frame) {
  // Reuse the last copy unless someone still holds it.
  if (!headless.last || headless.last.use_count() > 1) {
    headless.last = std::shared_ptr<SDL_Surface>(newSurface(kScreenW, kScreenH), SDL_FreeSurface);
  }
  std::memcpy(headless.last->pixels, frame->pixels,
              static_cast<std::size_t>(frame->pitch) * frame->h);
  ++headless.presented;
}

DirectDraw7::DirectDraw7() : p_(std::make_unique<Private>()) {}

DirectDraw7::~DirectDraw7() {
  if (p_->presenter) p_->presenter->shutdown();
}

void DirectDraw7::SetCooperativeLevel(Window& window, std::int32_t flags) {
  p_->window = &window;
  p_->cooperativeFlags = flags;
}

void DirectDraw7::SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                                 std::int32_t /*refresh*/, std::int32_t /*flags*/) {
  if (p_->window == nullptr) throw DisplayError("SetDisplayMode: no cooperative level set");
  if (width != kScreenW || height != kScreenH || bpp != 16) {
    throw DisplayError("SetDisplayMode: only 640 x 480 x 16 is offered");
  }
  if (headless.refuseDisplayMode) throw DisplayError("SetDisplayMode: mode refused");
  if (p_->presenter) p_->presenter->shutdown();
  p_->presenter.reset();
  p_->presenter = std::make_shared<Presenter>(*p_->window);
}

bool DirectDraw7::displaySet() const {
  return p_->presenter != nullptr;
}

void DirectDraw7::leaveFullScreen() {
  if (p_->presenter) p_->presenter->leaveFullScreen();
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
    if (!p_->presenter) throw DisplayError("CreateSurface: no display mode set");
    if ((desc.lFlags & DDSD_BACKBUFFERCOUNT) == 0 || desc.lBackBufferCount != 1 ||
        (caps & DDSCAPS_FLIP) == 0 || (caps & DDSCAPS_COMPLEX) == 0) {
      throw DisplayError("CreateSurface: the primary needs a flip chain of one back buffer");
    }
    auto front = make(kScreenW, kScreenH, DirectDrawSurface7::Private::Kind::kPrimary);
    front->p_->back = make(kScreenW, kScreenH, DirectDrawSurface7::Private::Kind::kBackBuffer);
    front->p_->presenter = p_->presenter;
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
