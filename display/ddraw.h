#pragma once
// Our stand-in for the DirectDraw 7 objects the game uses, on SDL2: every surface is an
// SDL_Surface in RGB565, like the 16-bit display mode the game was made for. Failures of
// anything but BltFast throw DisplayError.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/dinput.h"
#include "platform/error.h"
#include "platform/system.h"

struct SDL_Surface;

namespace pelk {

// A colour as the game gives it: r + 256 g + 65536 b.
constexpr std::int32_t RGB(std::int32_t r, std::int32_t g, std::int32_t b) {
  return r + 256 * g + 65536 * b;
}

// Surface description flags and capabilities (the values the game passes).
constexpr std::int32_t DDSD_CAPS = 1;
constexpr std::int32_t DDSD_HEIGHT = 2;
constexpr std::int32_t DDSD_WIDTH = 4;
constexpr std::int32_t DDSD_BACKBUFFERCOUNT = 32;
constexpr std::int32_t DDSCAPS_BACKBUFFER = 4;
constexpr std::int32_t DDSCAPS_COMPLEX = 8;
constexpr std::int32_t DDSCAPS_FLIP = 16;
constexpr std::int32_t DDSCAPS_OFFSCREENPLAIN = 64;
constexpr std::int32_t DDSCAPS_PRIMARYSURFACE = 512;
constexpr std::int32_t DDSCAPS_SYSTEMMEMORY = 2048;
constexpr std::int32_t DDSCL_FULLSCREEN = 1;
constexpr std::int32_t DDSCL_EXCLUSIVE = 16;
constexpr std::int32_t DDCKEY_SRCBLT = 8;
constexpr std::int32_t DDBLTFAST_NOCOLORKEY = 0;
constexpr std::int32_t DDBLTFAST_SRCCOLORKEY = 1;

// BltFast status values.
constexpr std::int32_t DD_OK = 0;
constexpr std::int32_t DDERR_GENERIC = -1;

// The display's failures are the program's one error type (platform/error.h), by the name the
// display's call sites use.
using DisplayError = PlatformError;

struct RECT {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct DDSCAPS2 {
  std::int32_t lCaps = 0;
};

// A colour key of one colour (an RGB565 value).
struct DDCOLORKEY {
  std::int32_t low = 0;
};

struct DDSURFACEDESC2 {
  std::int32_t lFlags = 0;
  std::int32_t lHeight = 0;
  std::int32_t lWidth = 0;
  std::int32_t lBackBufferCount = 0;
  DDSCAPS2 ddsCaps;
};

class DirectDraw7;

class DirectDrawSurface7 {
 public:
  ~DirectDrawSurface7();
  DirectDrawSurface7(const DirectDrawSurface7&) = delete;
  DirectDrawSurface7& operator=(const DirectDrawSurface7&) = delete;

  // Colours are RGB(r, g, b), matched to RGB565 by SDL_MapRGB.
  void SetFillColor(std::int32_t color);
  void SetForeColor(std::int32_t color);
  // Pixels from (x1, y1) up to but not including (x2, y2): a one-pixel border in the fore
  // colour, the inside in the fill colour, clipped to the surface. Inverted corners paint
  // nothing.
  void DrawBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // The text (UTF-8) in the fore colour, top-left at (x, y), no background.
  void DrawText(std::int32_t x, std::int32_t y, std::string_view text, bool b);
  // Copies `rect` of `src` unscaled to (x, y), clipped; with DDBLTFAST_SRCCOLORKEY, pixels equal
  // to the source's colour key are skipped. Returns DD_OK or an error status; never throws.
  std::int32_t BltFast(std::int32_t x, std::int32_t y, DirectDrawSurface7* src, const RECT& rect,
                       std::int32_t flags);
  // On the primary surface: presents the back buffer, holding the pass rate at 60 per second.
  void Flip(DirectDrawSurface7* back, std::int32_t flags);
  // On the primary surface: its back buffer.
  std::shared_ptr<DirectDrawSurface7> GetAttachedSurface(const DDSCAPS2& caps);
  void restore();
  void SetColorKey(std::int32_t flags, const DDCOLORKEY& key);
  // Looks at the pixels and the key once for the colour-keyed copies to come: a surface with
  // no pixel of its key colour is then copied opaque, one with some through its runs of other
  // pixels. (Done by the loader; any later change of the pixels or key is noticed.)
  void prepareCopies();
  // The surface's pixels for the loader's copies; ReleaseDC gives them back.
  SDL_Surface* GetDC();
  void ReleaseDC(SDL_Surface* dc);

  // Inspection, for tests and tools.
  int width() const;
  int height() const;
  std::uint16_t pixel(int x, int y) const;  // RGB565 value
  // The SDL surface itself, its pixels as drawn so far; they may be changed through it.
  SDL_Surface* sdl() const;

 private:
  friend class DirectDraw7;
  struct Private;
  DirectDrawSurface7();
  // Paints the fill still pending on this surface's pixels, before anything looks at them.
  void settle() const;
  SDL_Surface* surface_ = nullptr;
  std::unique_ptr<Private> p_;
};

class DirectDraw7 {
 public:
  ~DirectDraw7();
  DirectDraw7(const DirectDraw7&) = delete;
  DirectDraw7& operator=(const DirectDraw7&) = delete;

  void SetCooperativeLevel(Window& window, std::int32_t flags);
  // 640 x 480 x 16 only: the window goes full screen on the desktop's own mode and the back
  // buffer is presented scaled, aspect kept.
  void SetDisplayMode(std::int32_t width, std::int32_t height, std::int32_t bpp,
                      std::int32_t refresh, std::int32_t flags);
  std::shared_ptr<DirectDrawSurface7> CreateSurface(const DDSURFACEDESC2& desc);

  // Gives the desktop back (leaves full screen) while keeping the objects; for the restore hook
  // that runs when the program ends with the display still held.
  void leaveFullScreen();

 private:
  friend class DirectX7;
  struct Private;
  DirectDraw7();
  std::unique_ptr<Private> p_;
};

class DirectX7 {
 public:
  // "" selects the default display driver.
  std::shared_ptr<DirectDraw7> DirectDrawCreate(std::string_view guid);
  std::unique_ptr<DirectInput> DirectInputCreate();
};

}  // namespace pelk
