// The GPU and CPU presenters, the letterbox they share, and the choice between them.
#include "present.h"

#include <fcntl.h>
#include <unistd.h>
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pelk {
namespace {

constexpr int kW = kScreenW;
constexpr int kH = kScreenH;

[[noreturn]] void fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

std::string lower(const char* s) {
  std::string v = s == nullptr ? "" : s;
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return v;
}

bool isTrue(const char* s) {
  const std::string v = lower(s);
  return !v.empty() && v != "0" && v != "false" && v != "no";
}

bool isSoftwareGlName(std::string_view name) {
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    if (name.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

// A render node the GPU driver could open.
bool renderNodeUsable() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (!entry.path().filename().string().starts_with("renderD")) continue;
    const int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
  }
  return false;
}

// Takes the window with this id (0: none) out of full screen, if it still exists.
void leaveFullScreenOf(Uint32 windowId) {
  if (windowId == 0) return;
  if (SDL_Window* w = SDL_GetWindowFromID(windowId)) SDL_SetWindowFullscreen(w, 0);
}

// Brings the window up with the first frame, so that what shows first is that frame.
void mapForFirstFrame(SDL_Window* w, bool& first) {
  if (!first) return;
  first = false;
  if ((SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) == 0) {
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
  }
}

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
    if (windowId_ == 0) fail("SetDisplayMode");
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) fail("SetDisplayMode");
    renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ == nullptr && allowSoftware) {
      renderer_ = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
      SDL_SetWindowFullscreen(w, 0);
      windowId_ = 0;
      fail("SetDisplayMode: renderer");
    }
    softwareGl = usesSoftwareGl();
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, kW, kH);
    if (texture_ == nullptr || SDL_RenderSetLogicalSize(renderer_, kW, kH) != 0 ||
        SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest) != 0) {
      const std::string err = SDL_GetError();
      shutdown();
      throw std::runtime_error("SetDisplayMode: " + err);
    }
    retrace_ = retraceAt60(w, renderer_);
  }
  ~GpuPresenter() override { shutdown(); }

  void present(const std::uint16_t* pixels, int pitch) override {
    SDL_Window* w = liveWindow();
    if (w == nullptr) throw std::runtime_error("Flip: the game window is gone");
    if (SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255) != 0 || SDL_RenderClear(renderer_) != 0 ||
        SDL_UpdateTexture(texture_, nullptr, pixels, pitch) != 0 ||
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) {
      fail("Flip");
    }
    mapForFirstFrame(w, first_);
    SDL_RenderPresent(renderer_);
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
    const unsigned char* name = getString(kGlRenderer);
    return name != nullptr && isSoftwareGlName(lower(reinterpret_cast<const char*>(name)));
  }

  SDL_Window* liveWindow() const {
    if (windowId_ == 0) return nullptr;
    SDL_Window* w = SDL_GetWindowFromID(windowId_);
    // SDL destroys a window's renderer with the window; ours is gone if it is not the one there.
    if (w == nullptr || SDL_GetRenderer(w) != renderer_) return nullptr;
    return w;
  }

  void shutdown() {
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
};

class CpuPresenter : public FramePresenter {
 public:
  CpuPresenter(SDL_Window* w, std::function<void()> onGone) : onGone_(std::move(onGone)) {
    // The window's surface is SDL's own framebuffer on the window system (X shared memory),
    // never a GL texture behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    windowId_ = SDL_GetWindowID(w);
    if (windowId_ == 0) fail("SetDisplayMode");
    if (SDL_GetRenderer(w) != nullptr) {
      throw std::runtime_error("SetDisplayMode: the window already has a renderer");
    }
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) fail("SetDisplayMode");
    SDL_AddEventWatch(&CpuPresenter::watch, this);
  }
  ~CpuPresenter() override {
    SDL_DelEventWatch(&CpuPresenter::watch, this);
    leaveFullScreen();
    if (onGone_) onGone_();
  }

  void present(const std::uint16_t* pixels, int pitch) override {
    SDL_Window* w = windowId_ == 0 ? nullptr : SDL_GetWindowFromID(windowId_);
    if (w == nullptr) throw std::runtime_error("Flip: the game window is gone");
    mapForFirstFrame(w, first_);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    if (s == nullptr) fail("Flip");
    // A new surface (the window's size changed) has undefined pixels: paint it whole once.
    const bool fresh = s != surface_ || s->w != scaler_.box().outW || s->h != scaler_.box().outH;
    if (fresh) {
      surface_ = nullptr;
      if (!scaler_.setTarget(s->w, s->h, *s->format)) {
        throw std::runtime_error(std::string("Flip: cannot draw into a window of format ") +
                                 SDL_GetPixelFormatName(s->format->format));
      }
      surface_ = s;
    }
    // The frame rows that differ from the last frame shown, told by a 64-bit hash of each row
    // (one read of the frame, where comparing with a copy of the last one reads both); all of
    // them when the window's pixels may have been lost.
    const bool all = fresh || exposed_;
    exposed_ = false;
    std::array<XXH64_hash_t, kH> hashes;
    for (int y = 0; y < kH; ++y) {
      hashes[static_cast<std::size_t>(y)] = XXH3_64bits(
          reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
          kW * 2);
    }
    int first = 0, end = kH;
    if (!all) {
      auto same = [&](int y) {
        return hashes[static_cast<std::size_t>(y)] == shown_[static_cast<std::size_t>(y)];
      };
      while (first < kH && same(first)) ++first;
      if (first == kH) return;  // nothing changed: the window shows this frame already
      while (end > first && same(end - 1)) --end;
    }
    shown_ = hashes;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) fail("Flip");
    // Borders too: in a window, others may have covered them.
    if (all) scaler_.paintBorders(s->pixels, s->pitch);
    const SDL_Rect written = scaler_.scale(pixels, pitch, s->pixels, s->pitch, first, end);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    int rc = 0;
    if (all) {
      rc = SDL_UpdateWindowSurface(w);
    } else if (written.h > 0) {
      rc = SDL_UpdateWindowSurfaceRects(w, &written, 1);
    }
    if (rc != 0) fail("Flip");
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

  std::function<void()> onGone_;
  Uint32 windowId_ = 0;
  SDL_Surface* surface_ = nullptr;
  FrameScaler scaler_;
  std::array<XXH64_hash_t, kH> shown_{};  // hashes of the rows of the frame the window shows
  bool exposed_ = true;
  bool first_ = true;
};

}  // namespace

Letterbox letterbox(int outW, int outH) {
  Letterbox b;
  b.outW = std::max(outW, 0);
  b.outH = std::max(outH, 0);
  if (b.outW == 0 || b.outH == 0) return b;
  const float want = static_cast<float>(kW) / kH;
  const float real = static_cast<float>(b.outW) / static_cast<float>(b.outH);
  if (std::fabs(want - real) < 0.0001f) {
    b.scale = static_cast<float>(b.outW) / kW;
    b.w = b.outW;
    b.h = b.outH;
  } else if (want > real) {  // wider than the output: bars above and below
    b.scale = static_cast<float>(b.outW) / kW;
    b.w = b.outW;
    b.h = static_cast<int>(std::floor(kH * b.scale));
    b.y = (b.outH - b.h) / 2;
  } else {  // narrower: bars left and right
    b.scale = static_cast<float>(b.outH) / kH;
    b.h = b.outH;
    b.w = static_cast<int>(std::floor(kW * b.scale));
    b.x = (b.outW - b.w) / 2;
  }
  return b;
}

SDL_Point toFrame(const Letterbox& box, int x, int y) {
  if (box.scale <= 0) return {x, y};
  auto map = [&](int v, int origin) {
    const float f = static_cast<float>(v - origin) / box.scale;
    // Truncation toward zero, defined for every input.
    return static_cast<int>(std::clamp(std::trunc(f), -1e9f, 1e9f));
  };
  return {map(x, box.x), map(y, box.y)};
}

bool FrameScaler::setTarget(int outW, int outH, const SDL_PixelFormat& format) {
  if (outW <= 0 || outH <= 0 || (format.BytesPerPixel != 2 && format.BytesPerPixel != 4)) {
    box_ = Letterbox{};
    bytes_ = 0;
    return false;
  }
  box_ = letterbox(outW, outH);
  bytes_ = format.BytesPerPixel;
  black_ = SDL_MapRGB(&format, 0, 0, 0);
  xrgb_ = format.BytesPerPixel == 4 && format.Rmask == 0xFF0000u && format.Gmask == 0xFF00u &&
          format.Bmask == 0xFFu && format.Amask == 0;
  // The table depends on the format alone: a new surface of the same format (a resize) keeps it.
  if (lut_.empty() || format.format != lutFormat_) {
    lut_.resize(65536);
    for (std::uint32_t p = 0; p < 65536; ++p) {
      const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      lut_[p] = SDL_MapRGB(&format, static_cast<Uint8>((r << 3) | (r >> 2)),
                           static_cast<Uint8>((g << 2) | (g >> 4)),
                           static_cast<Uint8>((b << 3) | (b >> 2)));
    }
    lutFormat_ = format.format;
  }
  // Each output pixel shows the frame pixel under its centre.
  auto source = [&](int i, int limit) {
    const double at = std::floor((i + 0.5) / static_cast<double>(box_.scale));
    return static_cast<std::uint16_t>(std::clamp(at, 0.0, static_cast<double>(limit - 1)));
  };
  // Output columns come in runs of one frame column each, left to right.
  runs_.assign(kW, 0);
  for (int i = 0; i < box_.w; ++i) ++runs_[source(i, kW)];
  factor_ = 0;
  if (box_.w % kW == 0 &&
      std::all_of(runs_.begin(), runs_.end(), [&](std::uint16_t n) { return n == box_.w / kW; })) {
    factor_ = box_.w / kW;
  }
  rows_.resize(static_cast<std::size_t>(box_.h));
  for (int i = 0; i < box_.h; ++i) rows_[static_cast<std::size_t>(i)] = source(i, kH);
  return true;
}

namespace {

// RGB565 to XRGB8888 by bit replication, without a table (the loop vectorises).
inline std::uint32_t xrgb(std::uint32_t p) {
  return ((p & 0xF800u) << 8) | ((p & 0xE000u) << 3) | ((p & 0x07E0u) << 5) | ((p & 0x0600u) >> 1) |
         ((p & 0x001Fu) << 3) | ((p & 0x001Cu) >> 2);
}

// One frame row of kW pixels to XRGB8888, each pixel `factor` (1 or 2) times. Built for AVX2
// too, chosen when the program starts on a processor that has it.
__attribute__((target_clones("avx2", "default"))) void xrgbRow1(const std::uint16_t* __restrict src,
                                                                std::uint32_t* __restrict d) {
  for (int x = 0; x < kW; ++x) d[x] = xrgb(src[x]);
}

__attribute__((target_clones("avx2", "default"))) void xrgbRow2(const std::uint16_t* __restrict src,
                                                                std::uint32_t* __restrict d) {
  for (int x = 0; x < kW; ++x) d[2 * x] = d[2 * x + 1] = xrgb(src[x]);
}

}  // namespace

template <typename Pixel>
SDL_Rect FrameScaler::scaleAs(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                              int firstRow, int endRow) {
  auto* base = static_cast<unsigned char*>(out) + static_cast<std::ptrdiff_t>(box_.y) * outPitch +
               static_cast<std::ptrdiff_t>(box_.x) * static_cast<std::ptrdiff_t>(sizeof(Pixel));
  const std::size_t rowBytes = static_cast<std::size_t>(box_.w) * sizeof(Pixel);
  const std::uint32_t* lut = lut_.data();
  const std::uint16_t* runs = runs_.data();
  const int factor = factor_;
  int shown = -1;  // the frame row the previous output row shows
  const unsigned char* previous = nullptr;
  SDL_Rect written{box_.x, box_.y, box_.w, 0};
  for (int oy = 0; oy < box_.h; ++oy) {
    unsigned char* dst = base + static_cast<std::ptrdiff_t>(oy) * outPitch;
    const int fy = rows_[static_cast<std::size_t>(oy)];
    if (fy < firstRow) continue;
    if (fy >= endRow) break;
    if (written.h == 0) written.y = box_.y + oy;
    ++written.h;
    if (fy == shown) {
      std::memcpy(dst, previous, rowBytes);  // a repeated row
    } else {
      const auto* src =
          reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const unsigned char*>(frame) +
                                                 static_cast<std::ptrdiff_t>(fy) * framePitch);
      auto* d = reinterpret_cast<Pixel*>(dst);
      bool done = false;  // by a row converter for 32-bit XRGB
      if constexpr (sizeof(Pixel) == 4) {
        if (xrgb_ && factor == 1) {
          xrgbRow1(src, d);
          done = true;
        } else if (xrgb_ && factor == 2) {
          xrgbRow2(src, d);
          done = true;
        }
      }
      if (!done) switch (factor) {  // whole factors: each frame pixel written `factor` times
          case 1:
            for (int x = 0; x < kW; ++x) d[x] = static_cast<Pixel>(lut[src[x]]);
            break;
          case 2:
            for (int x = 0; x < kW; ++x) d[2 * x] = d[2 * x + 1] = static_cast<Pixel>(lut[src[x]]);
            break;
          case 3:
            for (int x = 0; x < kW; ++x) {
              d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = static_cast<Pixel>(lut[src[x]]);
            }
            break;
          default:  // any other scale: each frame pixel covers its run of output pixels
            for (int x = 0; x < kW; ++x) {
              const Pixel v = static_cast<Pixel>(lut[src[x]]);
              for (int n = runs[x]; n > 0; --n) *d++ = v;
            }
            break;
        }
      shown = fy;
    }
    previous = dst;
  }
  return written;
}

SDL_Rect FrameScaler::scale(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                            int firstRow, int endRow) {
  if (bytes_ == 4)
    return scaleAs<std::uint32_t>(frame, framePitch, out, outPitch, firstRow, endRow);
  if (bytes_ == 2)
    return scaleAs<std::uint16_t>(frame, framePitch, out, outPitch, firstRow, endRow);
  return SDL_Rect{0, 0, 0, 0};
}

void FrameScaler::paintBorders(void* out, int outPitch) const {
  if (bytes_ == 0) return;
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto* row = static_cast<unsigned char*>(out) + static_cast<std::ptrdiff_t>(y) * outPitch;
      for (int x = x0; x < x1; ++x) {
        if (bytes_ == 4) {
          std::memcpy(row + 4 * x, &black_, 4);
        } else {
          const auto v = static_cast<std::uint16_t>(black_);
          std::memcpy(row + 2 * x, &v, 2);
        }
      }
    }
  };
  const Letterbox& b = box_;
  fill(0, 0, b.outW, b.y);                  // above
  fill(0, b.y + b.h, b.outW, b.outH);       // below
  fill(0, b.y, b.x, b.y + b.h);             // left
  fill(b.x + b.w, b.y, b.outW, b.y + b.h);  // right
}

PresenterChoice choosePresenter() {
  const std::string forced = lower(std::getenv("PELK_PRESENTER"));
  if (forced == "gpu") return {PresenterKind::kGpu, true};
  if (forced == "cpu") return {PresenterKind::kCpu, true};
  const std::string driver = lower(std::getenv("SDL_RENDER_DRIVER"));
  const std::string gallium = lower(std::getenv("GALLIUM_DRIVER"));
  if (driver == "software" || isTrue(std::getenv("LIBGL_ALWAYS_SOFTWARE")) ||
      isSoftwareGlName(gallium) || !renderNodeUsable()) {
    return {PresenterKind::kCpu, false};
  }
  return {PresenterKind::kGpu, false};
}

std::unique_ptr<FramePresenter> createGpuPresenter(SDL_Window* window, bool allowSoftware,
                                                   bool refuseSoftwareGl) {
  bool softwareGl = false;
  auto p = std::make_unique<GpuPresenter>(window, allowSoftware, softwareGl);
  if (softwareGl && refuseSoftwareGl) return nullptr;
  return p;
}

std::unique_ptr<FramePresenter> createCpuPresenter(SDL_Window* window,
                                                   std::function<void()> onGone) {
  return std::make_unique<CpuPresenter>(window, std::move(onGone));
}

}  // namespace pelk
