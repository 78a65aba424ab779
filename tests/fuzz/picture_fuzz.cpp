// Fuzzes the picture loader with whole files: the header check, the reading of the used part, the
// decoding, the conversion and scaling into a surface, and blits of that surface onto the back
// buffer. What the loader keeps of a part of a picture must be the corner of what it makes of the
// whole picture.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "display/bmpheader.h"
#include "display/minitdirectx.h"
#include "headless/headless.h"

namespace {

struct NullEvents : pelk::GameViewEvents {
  void pointerMoved(int, int, float, float) override {}
  void pointerPressed(int, int, float, float) override {}
  void closeRequested() override {}
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "picture_fuzz: %s\n", what);
  std::abort();
}

std::string picturePath;

// A loaded part's pixels are the top-left of the whole picture.
void expectPart(pelk::DirectDrawSurface7& surface, pelk::DirectDrawSurface7& wholeSurface) {
  const SDL_Surface* s = surface.sdl();
  const SDL_Surface* whole = wholeSurface.sdl();
  for (int y = 0; y < s->h; ++y) {
    if (std::memcmp(static_cast<const char*>(s->pixels) + y * s->pitch,
                    static_cast<const char*>(whole->pixels) + y * whole->pitch,
                    static_cast<std::size_t>(s->w) * 2) != 0) {
      fail("a part with other pixels than the whole picture's");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static pelk::HeadlessSystem system;
  static NullEvents events;
  pelk::setSystem(&system);
  pelk::resetHeadlessScreen();
  static std::unique_ptr<pelk::Window> window = system.createGameWindow(events);
  if (!pelk::createdx() || !pelk::initdisplay(*window)) fail("no headless display");
  char tmpl[] = "/tmp/pelk-picture-fuzz-XXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd < 0) fail("no temporary file");
  close(fd);
  picturePath = tmpl;
  std::atexit([] { unlink(picturePath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto head = pelk::checkBmpHeader(std::span(data, size), size, 8192);

  std::FILE* f = std::fopen(picturePath.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    fail("cannot write the picture file");
  }
  // The whole picture, then a part of it chosen by the file's size.
  const pelk::PictureSize part{static_cast<std::int32_t>(1 + size % 23),
                               static_cast<std::int32_t>(1 + size / 23 % 19)};
  std::shared_ptr<pelk::DirectDrawSurface7> whole;
  for (const pelk::PictureSize used : {pelk::PictureSize{8192, 8192}, part}) {
    std::string why;
    auto surface = pelk::loadbitmap(pelk::dd, picturePath, 1, 1, 1, used, why);
    if (!surface) {
      if (why.empty()) fail("a picture refused without a reason");
      if (whole) fail("a part of a picture refused whose whole was loaded");
      continue;
    }
    if (!head) fail("a picture the header check refused was loaded");
    if (surface->width() != std::min(used.w, head->width) ||
        surface->height() != std::min(used.h, head->height)) {
      fail("the surface has other sides than the used part of the picture");
    }
    // (A part may load whose whole is refused: a colour outside its palette elsewhere.)
    if (used.w == 8192) {
      whole = surface;
    } else if (whole) {
      expectPart(*surface, *whole);
    }
  }

  // The loader with a few repeat counts and divisors, and copies of what it makes.
  const std::int16_t across = static_cast<std::int16_t>(1 + size % 3);
  const std::int16_t down = static_cast<std::int16_t>(1 + size / 3 % 3);
  const double divisors[] = {1, 2, 0.5};
  auto surface = pelk::loadbitmap(pelk::dd, picturePath, across, down, divisors[size / 9 % 3]);
  if (!surface) return 0;
  const std::int32_t w = surface->width(), h = surface->height();
  const pelk::RECT rects[] = {{0, 0, w, h}, {w / 3, h / 3, w, h}, {-5, -5, w + 5, h + 5}};
  const std::int32_t at[][2] = {{0, 0}, {-w / 2, -h / 2}, {600, 440}, {-w, 479}};
  for (const auto& r : rects) {
    for (const auto& p : at) {
      for (std::int32_t flags : {0, pelk::DDBLTFAST_SRCCOLORKEY}) {
        pelk::backbuffer->BltFast(p[0], p[1], surface.get(), r, flags);
      }
    }
  }
  return 0;
}
