#pragma once
// The desktop's two ways of showing the game's frames on an SDL window in full screen:
// - GPU: a streaming texture drawn by an accelerated SDL renderer, nearest scaling, letterbox;
// - CPU: the frame scaled nearest-neighbour straight into the window's own surface, with no
//   renderer and no GL at all, for desktops without a hardware renderer.
// Both put the frame at the same place with the same pixels and map the pointer the same way.
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "system.h"

namespace pelk {

// Where a 640 x 480 frame lands on an output of outW x outH pixels: the largest rectangle of
// its aspect, centred, exactly as SDL_RenderSetLogicalSize places it.
struct Letterbox {
  int outW = 0, outH = 0;
  int x = 0, y = 0, w = 0, h = 0;  // the frame's rectangle on the output
  float scale = 1;                 // output pixels per frame pixel
};
Letterbox letterbox(int outW, int outH);

// An output pixel in frame pixels, as the renderer reports pointer positions: truncated
// toward zero, and outside 0..639 x 0..479 over the borders.
SDL_Point toFrame(const Letterbox& box, int x, int y);

// Scales 640 x 480 RGB565 frames nearest-neighbour into an output of 2 or 4 bytes a pixel:
// each frame pixel is converted through a lookup table once and written over its run of
// output columns (a fixed count for whole factors), and a row shown again is copied whole.
// No division per pixel.
class FrameScaler {
 public:
  // False for an output format of other than 2 or 4 bytes a pixel, or an empty output.
  bool setTarget(int outW, int outH, const SDL_PixelFormat& format);
  const Letterbox& box() const { return box_; }
  // Writes the frame's rows [firstRow, endRow) into the letterbox of `out` (rows `outPitch`
  // bytes apart); the borders and the other rows are left alone. Returns the output rows
  // written, as a rectangle of the letterbox's width.
  SDL_Rect scale(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                 int firstRow = 0, int endRow = kScreenH);
  // Paints everything outside the letterbox black.
  void paintBorders(void* out, int outPitch) const;

 private:
  template <typename Pixel>
  SDL_Rect scaleAs(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                   int firstRow, int endRow);

  Letterbox box_;
  int bytes_ = 0;
  std::uint32_t black_ = 0;
  std::vector<std::uint32_t> lut_;              // RGB565 value -> output pixel
  Uint32 lutFormat_ = SDL_PIXELFORMAT_UNKNOWN;  // the output format lut_ was made for
  std::vector<std::uint16_t> runs_;             // output columns showing each frame column
  int factor_ = 0;                              // the whole factor of the scale, or 0
  bool xrgb_ = false;                // the output is XRGB8888: converted without the table
  std::vector<std::uint16_t> rows_;  // frame row of each output row of the box
};

enum class PresenterKind { kGpu, kCpu };

struct PresenterChoice {
  PresenterKind kind = PresenterKind::kCpu;
  bool forced = false;  // PELK_PRESENTER asked for it
};

// PELK_PRESENTER=gpu or cpu forces a presenter. Otherwise the CPU one where no hardware
// renderer is to be had: no DRI render node, a software GL asked for (LIBGL_ALWAYS_SOFTWARE,
// GALLIUM_DRIVER llvmpipe/softpipe/swrast) or SDL's own software renderer
// (SDL_RENDER_DRIVER=software). Looks at the environment and /dev only; loads nothing.
PresenterChoice choosePresenter();

// The GPU presenter on `window`: desktop full screen, an accelerated renderer (SDL's software
// one as a fallback when `allowSoftware`), nearest scaling, borders cleared each frame. With
// `refuseSoftwareGl`, returns nullptr when the renderer turns out to be a software GL. Throws
// std::runtime_error when it cannot be set up.
std::unique_ptr<FramePresenter> createGpuPresenter(SDL_Window* window, bool allowSoftware,
                                                   bool refuseSoftwareGl);

// The CPU presenter on `window`: desktop full screen, the window's surface, borders painted
// only when its size changes or it was exposed; of each frame only the rows that changed since the
// last one are scaled and sent (all of them after the window was exposed). `onGone` runs when it is
// destroyed. Throws std::runtime_error when it cannot be set up.
std::unique_ptr<FramePresenter> createCpuPresenter(SDL_Window* window,
                                                   std::function<void()> onGone = nullptr);

}  // namespace pelk
