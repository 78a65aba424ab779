// The GPU presenter: the frame as a streaming texture, drawn by an SDL renderer into the
// letterbox of the window's output with nearest scaling.
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/picture.h"
#include "present/presenter.h"
#include "present/presenting.h"

namespace pelk {
namespace {

using presenting::leaveFullScreenOf;
using presenting::mapForFirstFrame;
using presenting::shownWithFirstFrame;

// Where the display refreshes at 60 Hz and the renderer waits for the retrace.
bool retraceAt60(SDL_Window* w, SDL_Renderer* r) {
  SDL_RendererInfo info{};
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(w);
  return SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) &&
         index >= 0 && SDL_GetDesktopDisplayMode(index, &mode) == 0 && mode.refresh_rate >= 59 &&
         mode.refresh_rate <= 61;
}

class GpuPresenter : public FramePresenter {
 public:
  // Throws; `softwareGl` is set when the renderer is a software GL.
  GpuPresenter(SDL_Window* w, bool allowSoftware, bool& softwareGl) {
    windowId_ = SDL_GetWindowID(w);
    if (windowId_ == 0) fail("SetDisplayMode", SDL_GetError());
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      fail("SetDisplayMode", SDL_GetError());
    }
    renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr && allowSoftware) {
      renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
      const std::string err = SDL_GetError();
      SDL_SetWindowFullscreen(w, 0);
      windowId_ = 0;
      fail("SetDisplayMode: renderer", err);
    }
    softwareGl = usesSoftwareGl();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenW, kScreenH);
    if (texture_ == nullptr || SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0) {
      const std::string err = SDL_GetError();
      shutdown();
      fail("SetDisplayMode", err);
    }
    retrace_ = retraceAt60(w, renderer_);
    SDL_GetWindowSizeInPixels(w, &toldW_, &toldH_);  // the size the renderer was made for
    SDL_AddEventWatch(&GpuPresenter::watch, this);
    watching_ = true;
  }
  ~GpuPresenter() override { shutdown(); }

  void present(const std::uint16_t* pixels, int pitch) override {
    SDL_Window* w = liveWindow();
    if (w == nullptr) fail("Flip: the game window is gone");
    keepRendererToWindowSize(w);
    // The frame in the output's letterbox at its scale, as each output pixel shows the frame
    // pixel under its centre: the viewport is the letterbox, scaled from frame pixels.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0) fail("Flip", SDL_GetError());
    const Letterbox box = letterbox(outW, outH);
    const SDL_Rect viewport{box.x, box.y, box.w, box.h};
    const SDL_Rect frame{0, 0, kScreenW, kScreenH};
    if (SDL_RenderSetScale(renderer_, 1, 1) != 0 ||
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer_) != 0 ||
        SDL_UpdateTexture(texture_, nullptr, pixels, pitch) != 0 ||
        SDL_RenderSetViewport(renderer_, &viewport) != 0 ||
        SDL_RenderSetScale(renderer_, box.scale, box.scale) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, &frame) != 0) {
      fail("Flip", SDL_GetError());
    }
    const bool tellShown = mapForFirstFrame(w, first_);
    SDL_RenderPresent(renderer_);
    if (tellShown) shownWithFirstFrame(w);
  }
  bool followsRetrace() const override { return retrace_; }
  void leaveFullScreen() override { leaveFullScreenOf(windowId_); }

 private:
  // The renderer is a GL one whose driver draws on the CPU.
  bool usesSoftwareGl() const {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return false;
    if (std::string_view(info.name).find("opengl") == std::string_view::npos) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return false;
    constexpr unsigned kGlRenderer = 0x1F01;
    return isSoftwareGlName(reinterpret_cast<const char*>(getString(kGlRenderer)));
  }

  // The renderer sizes what it draws into (a swap chain's buffers, the window's surface) to the
  // window only when a size change of the window is reported to it. SDL reports none where the
  // system's report comes during some of its own calls (a change of the window's borders, as
  // Alt+Enter makes) or names the size SDL already has, and the window system, not the game,
  // decides when a window takes its size. Unreported, the renderer goes on drawing the frame
  // laid out for the size before into buffers of that size, shown in the window's corner or cut
  // by it, for as long as the window keeps its size. So each frame reads the window's size in
  // pixels as the system has it, and where it is not the one the renderer was last told of,
  // tells the renderer before it draws.
  void keepRendererToWindowSize(SDL_Window* w) {
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(w, &pw, &ph);
    if (pw == toldW_ && ph == toldH_) return;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId_;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_GetWindowSize(w, &e.window.data1, &e.window.data2);
    // Every watch sees it as it is pushed, SDL's renderer's and this presenter's (which notes the
    // size), whether the event then finds room in the queue or not.
    SDL_PushEvent(&e);
    toldW_ = pw;
    toldH_ = ph;
  }

  // Notes the window's size in pixels at each size change reported for it, as the renderer
  // sizes its buffers to the window on each.
  static int SDLCALL watch(void* self, SDL_Event* e) {
    auto* p = static_cast<GpuPresenter*>(self);
    if (e->type == SDL_WINDOWEVENT && e->window.windowID == p->windowId_ &&
        e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      if (SDL_Window* w = SDL_GetWindowFromID(p->windowId_)) {
        SDL_GetWindowSizeInPixels(w, &p->toldW_, &p->toldH_);
      }
    }
    return 0;
  }

  SDL_Window* liveWindow() const {
    if (windowId_ == 0) return nullptr;
    SDL_Window* w = SDL_GetWindowFromID(windowId_);
    // SDL destroys a window's renderer with the window; ours is gone if it is not the one there.
    if (w == nullptr || SDL_GetRenderer(w) != renderer_) return nullptr;
    return w;
  }

  void shutdown() {
    if (watching_) SDL_DelEventWatch(&GpuPresenter::watch, this);
    watching_ = false;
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

  Uint32 windowId_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool retrace_ = false;
  bool first_ = true;
  bool watching_ = false;
  int toldW_ = 0, toldH_ = 0;  // the window's size in pixels the renderer was last told of
};

}  // namespace

std::unique_ptr<FramePresenter> createGpuPresenter(SDL_Window* window, bool allowSoftware,
                                                   bool refuseSoftwareGl) {
  bool softwareGl = false;
  auto p = std::make_unique<GpuPresenter>(window, allowSoftware, softwareGl);
  if (softwareGl && refuseSoftwareGl) return nullptr;
  return p;
}

}  // namespace pelk
