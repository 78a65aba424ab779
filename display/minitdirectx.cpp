// The display module: the four display objects, entering and leaving the game's display,
// and loading bitmap files into colour-keyed surfaces.
#include "minitdirectx.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

#include "internal.h"
#include "platform/numconv.h"

namespace pelk {

std::shared_ptr<DirectX7> dx;
std::shared_ptr<DirectDraw7> dd;
std::shared_ptr<DirectDrawSurface7> primary;
std::shared_ptr<DirectDrawSurface7> backbuffer;

bool createdx() {
  try {
    dx = std::make_shared<DirectX7>();
    return true;
  } catch (...) {
    return false;
  }
}

bool initdisplay(Window& window) {
  try {
    if (!dx) return false;
    dd = dx->DirectDrawCreate("");
    window.Show();
    dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE);
    // From here on the screen may be ours: whatever ends the program gives it back first.
    sys().setRestoreHook([held = std::weak_ptr<DirectDraw7>(dd)] {
      if (auto d = held.lock()) d->leaveFullScreen();
      sys().ShowCursor(true);
    });
    dd->SetDisplayMode(kScreenW, kScreenH, 16, 0, 0);
    DDSURFACEDESC2 desc;
    desc.lFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.lBackBufferCount = 1;
    desc.ddsCaps.lCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    primary = dd->CreateSurface(desc);
    DDSCAPS2 caps;
    caps.lCaps = DDSCAPS_BACKBUFFER;
    backbuffer = primary->GetAttachedSurface(caps);
    return true;
  } catch (...) {
    return false;
  }
}

void releasedisplay() {
  backbuffer.reset();
  primary.reset();
  dd.reset();  // the last reference: destroys the presenter, which leaves full screen
  dx.reset();
  sys().setRestoreHook(nullptr);
  sys().ShowCursor(true);
}

namespace {

std::int64_t le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  if (bytes == 2) return static_cast<std::int16_t>(v);
  return static_cast<std::int32_t>(v);
}

// Looks at the file's header before SDL allocates anything: a picture whose sides exceed
// what we create is refused here. False also for a file that cannot be read.
bool sizeAcceptable(SDL_RWops* rw) {
  unsigned char h[26] = {};
  if (SDL_RWread(rw, h, 1, sizeof h) != sizeof h || h[0] != 'B' || h[1] != 'M') return false;
  SDL_RWseek(rw, 0, RW_SEEK_SET);
  const std::int64_t dib = le(h + 14, 4);
  std::int64_t w = 0, ht = 0;
  if (dib == 12) {
    w = le(h + 18, 2);
    ht = le(h + 20, 2);
  } else {
    w = le(h + 18, 4);
    ht = le(h + 22, 4);  // negative for a top-down picture
  }
  return w != 0 && ht != 0 && std::llabs(w) <= kMaxSurfaceSide && std::llabs(ht) <= kMaxSurfaceSide;
}

}  // namespace

std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor) {
  if (!dd) return nullptr;
  try {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (rw == nullptr) return nullptr;
    if (!sizeAcceptable(rw)) {
      SDL_RWclose(rw);
      return nullptr;
    }
    SurfacePtr file(SDL_LoadBMP_RW(rw, 1));
    if (!file) return nullptr;
    // In the display's format first, so the key sees what the screen would: every colour that
    // becomes 0 in RGB565 is transparent.
    SurfacePtr picture(SDL_ConvertSurfaceFormat(file.get(), SDL_PIXELFORMAT_RGB565, 0));
    if (!picture) return nullptr;
    file.reset();
    SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_NONE);
    SDL_SetColorKey(picture.get(), SDL_FALSE, 0);

    if (divisor == 0) return nullptr;
    const double cw = picture->w / divisor;
    const double ch = picture->h / divisor;
    DDSURFACEDESC2 desc;
    desc.lFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.lHeight = round32(down * ch);
    desc.lWidth = round32(across * cw);
    desc.ddsCaps.lCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    auto surface = dd->CreateSurface(desc);
    surface->restore();
    SDL_Surface* dc = surface->GetDC();
    const std::int32_t w = round32(cw), h = round32(ch);
    if (w > 0 && h > 0) {
      for (int r = 0; r < down; ++r) {
        const std::int32_t y = round32(ch * r);
        if (y >= dc->h) break;
        for (int c = 0; c < across; ++c) {
          const std::int32_t x = round32(cw * c);
          if (x >= dc->w) break;
          SDL_Rect to{x, y, w, h};
          SDL_BlitScaled(picture.get(), nullptr, dc, &to);
        }
      }
    }
    surface->ReleaseDC(dc);
    surface->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0});
    surface->prepareCopies();
    return surface;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace pelk
