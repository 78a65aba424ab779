#pragma once
// Helpers for the display tests: a headless display set up through the module, RGB565 values
// worked out by hand, and a writer of small 24-bit bitmap files.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/headless.h"
#include "platform/pathtext.h"
#include "tests/lib/pixels.h"

namespace pelk::testing {

using pelk::testing::rgb565;

// A game window with an SDL window behind it.
class SdlWindow : public Window {
 public:
  explicit SdlWindow(SDL_Window* w) : w_(w) {}
  void Show() override { SDL_ShowWindow(w_); }
  void Close() override { SDL_HideWindow(w_); }
  bool isOpen() const override { return (SDL_GetWindowFlags(w_) & SDL_WINDOW_SHOWN) != 0; }
  SDL_Window* sdl() override { return w_; }

 private:
  SDL_Window* w_;
};

// A headless system and, after setUpDisplay(), the module's display on a headless window.
class HeadlessDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    setSystem(&system);
    resetHeadlessScreen();
    window = system.createGameWindow(events);
  }
  void TearDown() override {
    releasedisplay();
    resetHeadlessScreen();
    window.reset();
    setSystem(nullptr);
  }
  void setUpDisplay() {
    ASSERT_TRUE(createdx());
    ASSERT_TRUE(initdisplay(*window));
  }

  HeadlessSystem system;
  NoGameEvents events;
  std::unique_ptr<Window> window;
};

// Writes a bottom-up 24-bit bitmap; pixel(x, y) gives {r, g, b}.
struct Rgb {
  int r, g, b;
};
inline void writeBmp(const std::string& path, int w, int h,
                     const std::function<Rgb(int, int)>& pixel) {
  const int row = (w * 3 + 3) / 4 * 4;
  const std::uint32_t dataSize = static_cast<std::uint32_t>(row * h);
  std::vector<unsigned char> f(54 + dataSize, 0);
  auto put = [&](int at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f[static_cast<std::size_t>(at + i)] = (v >> (8 * i)) & 0xFF;
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, 54 + dataSize, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, dataSize, 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb c = pixel(x, y);
      const std::size_t at = 54 + static_cast<std::size_t>((h - 1 - y) * row + x * 3);
      f[at] = static_cast<unsigned char>(c.b);
      f[at + 1] = static_cast<unsigned char>(c.g);
      f[at + 2] = static_cast<unsigned char>(c.r);
    }
  }
  std::ofstream(textPath(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(textPath(path), std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder for a test's files (made by this process alone: a name nobody has taken),
// removed afterwards. `named` is part of its name, as the game's text (see platform/pathtext.h).
class TempDir {
 public:
  explicit TempDir(const std::string& named = "pelk-display") {
    std::random_device random;
    std::error_code ec;
    do {
      path_ = pathText(std::filesystem::temp_directory_path() /
                       textPath(named + "-" + std::to_string(random())));
    } while (!std::filesystem::create_directory(textPath(path_), ec) && !ec);
  }
  ~TempDir() { std::filesystem::remove_all(textPath(path_)); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The largest block SDL is asked for while a test runs; blocks above 64 MiB are refused.
class AllocationWatch {
 public:
  AllocationWatch() {
    SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
    watch_ = this;
    SDL_SetMemoryFunctions(&AllocationWatch::onMalloc, &AllocationWatch::onCalloc,
                           &AllocationWatch::onRealloc, free_);
  }
  ~AllocationWatch() {
    SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
    watch_ = nullptr;
  }
  std::size_t largest = 0;

 private:
  static constexpr std::size_t kRefused = 64u << 20;
  static bool note(std::size_t n) {
    watch_->largest = std::max(watch_->largest, n);
    return n <= kRefused;
  }
  static void* onMalloc(std::size_t n) { return note(n) ? watch_->malloc_(n) : nullptr; }
  static void* onCalloc(std::size_t k, std::size_t n) {
    return note(k * n) ? watch_->calloc_(k, n) : nullptr;
  }
  static void* onRealloc(void* p, std::size_t n) {
    return note(n) ? watch_->realloc_(p, n) : nullptr;
  }
  static inline AllocationWatch* watch_ = nullptr;
  SDL_malloc_func malloc_;
  SDL_calloc_func calloc_;
  SDL_realloc_func realloc_;
  SDL_free_func free_;
};

// Writes raw RGB565 values into a surface's pixels.
inline void setPixel(DirectDrawSurface7& s, int x, int y, std::uint16_t v) {
  SDL_Surface* p = s.sdl();
  std::memcpy(static_cast<char*>(p->pixels) + y * p->pitch + x * 2, &v, 2);
}

}  // namespace pelk::testing
