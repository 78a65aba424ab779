// One frame's worth of display work on the back buffer, and its present to the headless
// screen, beside a memcpy of the bytes that work touches.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/minitdirectx.h"
#include "platform/headless.h"

namespace {

using namespace pelk;

constexpr std::int32_t RGB(int r, int g, int b) {
  return r + 256 * g + 65536 * b;
}

struct Events : GameViewEvents {
  void Form_MouseMove(int, int, float, float) override {}
  void Form_MouseDown(int, int, float, float) override {}
  void closeRequested() override {}
};

// A keyed picture: stripes of colour with a black (keyed) quarter.
std::shared_ptr<DirectDrawSurface7> picture(int w, int h) {
  DDSURFACEDESC2 d;
  d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.lWidth = w;
  d.lHeight = h;
  d.ddsCaps.lCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  auto s = dd->CreateSurface(d);
  SDL_Surface* p = s->sdl();
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<char*>(p->pixels) + y * p->pitch);
    for (int x = 0; x < w; ++x) {
      row[x] = (x < w / 2 && y < h / 2) ? 0 : static_cast<std::uint16_t>(0x1234 + x * 7 + y);
    }
  }
  s->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0, 0});
  return s;
}

struct Scene {
  HeadlessSystem system;
  Events events;
  std::unique_ptr<Window> window;
  std::shared_ptr<DirectDrawSurface7> back, sprite, menu;
  Scene() {
    setSystem(&system);
    window = system.createGameWindow(events);
    createdx();
    initdisplay(*window);
    back = picture(540, 480);
    sprite = picture(299, 243);
    menu = picture(145, 480);
  }
  ~Scene() {
    back.reset();
    sprite.reset();
    menu.reset();
    releasedisplay();
    setSystem(nullptr);
  }
  void gauge(int x, int y, int tx, int ty, const char* title, std::int32_t color, int level) {
    backbuffer->SetFillColor(RGB(255, 255, 255));
    backbuffer->DrawBox(x, y, tx, ty);
    backbuffer->SetFillColor(color);
    backbuffer->DrawText(x, y - 20, title, false);
    backbuffer->SetForeColor(RGB(255, 255, 255));
    backbuffer->DrawBox(x + 1, y + level + 1, tx - 1, ty - 1);
    backbuffer->SetForeColor(0);
  }
  void compose() {
    backbuffer->SetFillColor(RGB(255, 255, 255));
    backbuffer->DrawBox(0, 0, 640, 480);
    backbuffer->BltFast(0, 0, back.get(), RECT{0, 0, 540, 480}, DDBLTFAST_SRCCOLORKEY);
    backbuffer->BltFast(200, 130, sprite.get(), RECT{0, 0, 140, 243}, DDBLTFAST_SRCCOLORKEY);
    backbuffer->BltFast(495, 0, menu.get(), RECT{0, 0, 145, 480}, DDBLTFAST_SRCCOLORKEY);
    gauge(512, 65, 562, 365, "COUNT", RGB(0, 255, 184), 100);
    gauge(572, 65, 622, 365, "TIME", RGB(199, 25, 82), 40);
    backbuffer->SetFillColor(RGB(200, 200, 200));
    backbuffer->DrawBox(320, 240, 330, 250);
  }
  void frame() {
    compose();
    primary->Flip(backbuffer.get(), 0);  // the fake clock makes the pacing wait free
  }
};

// Bytes the frame writes: the clear, the three copies, two gauges, the cursor, and the present
// (back buffer to front, front to the kept copy). Text is left out (a few hundred bytes).
constexpr std::size_t kFrameBytes =
    2 * (640 * 480 + 540 * 480 + 140 * 243 + 145 * 480 + 2 * (50 * 300 + 48 * 198) + 10 * 10) +
    2 * (2 * 640 * 480);

void BM_Frame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.frame();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Frame);

void BM_ComposeOnly(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.compose();
}
BENCHMARK(BM_ComposeOnly);

void BM_MemcpyFrameBytes(benchmark::State& state) {
  std::vector<char> a(kFrameBytes, 1), b(kFrameBytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_MemcpyFrameBytes);

double medianMicros(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Medians of frame and memcpy, interleaved in one run so both see the same machine state.
void summary() {
  Scene scene;
  std::vector<char> a(kFrameBytes, 1), b(kFrameBytes, 2);
  std::vector<double> frame, copy;
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 50; ++i) scene.frame();  // warm up, fill the text cache
  for (int i = 0; i < 2000; ++i) {
    auto t0 = Clock::now();
    scene.frame();
    auto t1 = Clock::now();
    std::memcpy(b.data(), a.data(), kFrameBytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    frame.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    copy.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  const double f = medianMicros(frame), c = medianMicros(copy);
  std::printf("\nframe (compose + present, headless): median %.1f us\n", f);
  std::printf("memcpy of the %zu bytes it writes:   median %.1f us\n", kFrameBytes, c);
  std::printf("ratio frame / memcpy: %.2f; frame budget at 60/s: 16667 us (%.2f%% used)\n", f / c,
              100 * f / 16667);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
