// The display module: the four display objects, entering and leaving the game's display,
// and loading bitmap files into colour-keyed surfaces.
#include "minitdirectx.h"

#include <SDL.h>

#include <memory>
#include <new>
#include <vector>

#include "bmpfile.h"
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

std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor) {
  std::string why;
  return loadbitmap(dd, path, across, down, divisor, {kMaxSurfaceSide, kMaxSurfaceSide}, why);
}

std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor, PictureSize used,
                                               std::string& why) {
  why.clear();
  const auto refuse = [&](std::string reason) {
    why = std::move(reason);
    return nullptr;
  };
  if (!dd) return refuse("화면이 준비되지 않았습니다");
  if (used.w < 1 || used.h < 1) return refuse("그림을 쓸 자리가 없습니다");
  try {
    SurfacePtr picture;
    {
      BmpPicture decoded;
      if (!readBmpFile(path, used.w, used.h, kMaxSurfaceSide, decoded, why)) return nullptr;
      SurfacePtr file(SDL_CreateRGBSurfaceWithFormatFrom(
          decoded.pixels.data(), decoded.w, decoded.h, 32, decoded.w * 4, SDL_PIXELFORMAT_RGB888));
      // In the display's format first, so the key sees what the screen would: every colour
      // that becomes 0 in RGB565 is transparent.
      if (file) picture.reset(SDL_ConvertSurfaceFormat(file.get(), SDL_PIXELFORMAT_RGB565, 0));
      if (!picture) return refuse("메모리가 모자랍니다");
    }
    SDL_SetSurfaceBlendMode(picture.get(), SDL_BLENDMODE_NONE);
    SDL_SetColorKey(picture.get(), SDL_FALSE, 0);

    if (divisor == 0) return refuse("배율이 0입니다");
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
  } catch (const std::bad_alloc&) {
    return refuse("메모리가 모자랍니다");
  } catch (const std::exception& e) {
    return refuse(std::string("그림 면을 만들 수 없습니다 (") + e.what() + ")");
  } catch (...) {
    return refuse("그림 면을 만들 수 없습니다");
  }
}

}  // namespace pelk
