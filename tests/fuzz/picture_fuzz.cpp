// Fuzzes the picture loader with whole files: the header check, the decoder behind it, the
// conversion and scaling into a surface, and blits of that surface onto the back buffer.
#include <SDL.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  // The check agrees with the decoder on the sides of every picture it lets through.
  const auto head = pelk::checkBmpHeader(std::span(data, size), size, 8192);
  if (head) {
    SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, static_cast<int>(size)), 1);
    if (s != nullptr && (s->w != head->width || s->h != head->height)) {
      fail("the decoder read other sides than the header check");
    }
    SDL_FreeSurface(s);
  }

  // The loader, from a file, with a few repeat counts and divisors chosen by the file's size.
  std::FILE* f = std::fopen(picturePath.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    fail("cannot write the picture file");
  }
  const std::int16_t across = static_cast<std::int16_t>(1 + size % 3);
  const std::int16_t down = static_cast<std::int16_t>(1 + size / 3 % 3);
  const double divisors[] = {1, 2, 0.5};
  for (int round = 0; round < 2; ++round) {
    auto surface =
        round == 0 ? pelk::loadbitmap(pelk::dd, picturePath, 1, 1, 1)
                   : pelk::loadbitmap(pelk::dd, picturePath, across, down, divisors[size / 9 % 3]);
    if (surface && !head) fail("a picture the header check refused was loaded");
    if (!surface) continue;
    if (round == 0 && (surface->width() != head->width || surface->height() != head->height)) {
      fail("the surface has other sides than the picture");
    }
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
  }
  return 0;
}
