// The display module: the four display objects, entering and leaving the game's display,
// and loading bitmap files into colour-keyed surfaces.
#include "minitdirectx.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bmpheader.h"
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

// Opens a regular file for the decoder once its header passed the check; a FIFO, a device or a
// folder is never opened for reading (a FIFO's open would wait for a writer). None otherwise.
SDL_RWops* openPicture(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::uint8_t head[kBmpHeaderBytes] = {};
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head, sizeof head, 0);
  std::FILE* f = nullptr;
  if (got > 0 && checkBmpHeader(std::span(head, static_cast<std::size_t>(got)),
                                static_cast<std::uint64_t>(st.st_size), kMaxSurfaceSide)) {
    f = ::fdopen(fd, "rb");
  }
  if (f == nullptr) {
    ::close(fd);
    return nullptr;
  }
  SDL_RWops* rw = SDL_RWFromFP(f, SDL_TRUE);
  if (rw == nullptr) std::fclose(f);
  return rw;
}

}  // namespace

std::shared_ptr<DirectDrawSurface7> loadbitmap(const std::shared_ptr<DirectDraw7>& dd,
                                               const std::string& path, std::int16_t across,
                                               std::int16_t down, double divisor) {
  if (!dd) return nullptr;
  try {
    SDL_RWops* rw = openPicture(path);
    if (rw == nullptr) return nullptr;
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
