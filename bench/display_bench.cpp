// What a pass costs beside the memory floor: composing the game's frame with its real pictures
// (CLEAR shown) against a memcpy of the bytes it writes, and the CPU presenter's scaler against
// a memcpy of one screen at common screen sizes. Prints medians and their ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "desktop/presenter.h"
#include "display/minitdirectx.h"
#include "display/pacing.h"
#include "headless/headless.h"

namespace {

using namespace pelk;

// The game's display with its five pictures, composing the frame of a pass with CLEAR shown.
struct Scene {
  HeadlessSystem system;
  NoGameEvents events;
  std::unique_ptr<Window> window;
  std::shared_ptr<DirectDrawSurface7> back, sprite, menu, clear;
  Scene() {
    setSystem(&system);
    window = system.createGameWindow(events);
    createdx();
    initdisplay(*window);
    const std::string images = std::string(PELK_SOURCE_DIR) + "/gamedata/images/";
    back = loadbitmap(dd, images + "background.bmp", 1, 1, 1);
    sprite = loadbitmap(dd, images + "pelk.bmp", 1, 1, 1);
    menu = loadbitmap(dd, images + "menu.bmp", 1, 1, 1);
    clear = loadbitmap(dd, images + "clear.bmp", 1, 1, 1);
    if (!back || !sprite || !menu || !clear) {
      std::fprintf(stderr, "display_bench: cannot load the pictures from %s\n", images.c_str());
      std::exit(1);
    }
  }
  ~Scene() {
    back.reset();
    sprite.reset();
    menu.reset();
    clear.reset();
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
    backbuffer->BltFast(200, 137, sprite.get(), RECT{0, 0, 140, 243}, DDBLTFAST_SRCCOLORKEY);
    backbuffer->BltFast(495, 0, menu.get(), RECT{0, 0, 145, 480}, DDBLTFAST_SRCCOLORKEY);
    gauge(512, 65, 562, 365, "COUNT", RGB(0, 255, 184), 100);
    gauge(572, 65, 622, 365, "TIME", RGB(199, 25, 82), 40);
    backbuffer->BltFast(101, 140, clear.get(), RECT{0, 0, 292, 117}, DDBLTFAST_SRCCOLORKEY);
    backbuffer->SetFillColor(RGB(200, 200, 200));
    backbuffer->DrawBox(320, 240, 330, 250);
  }
  void frame() {
    compose();
    primary->Flip(backbuffer.get(), 0);  // the fake clock makes the pacing wait free
  }
};

// Bytes the composition writes, each operation counted as its whole rectangle: the clear, the
// four copies, two gauges and the cursor. Text is left out (a few hundred bytes).
constexpr std::size_t kComposeBytes = 2 * (640 * 480 + 540 * 480 + 140 * 243 + 145 * 480 +
                                           2 * (50 * 300 + 48 * 198) + 292 * 117 + 10 * 10);

void copyBytes(std::vector<char>& to, const std::vector<char>& from) {
  std::memcpy(to.data(), from.data(), to.size());
  benchmark::DoNotOptimize(to.data());
  benchmark::ClobberMemory();
}

void BM_Compose(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.compose();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kComposeBytes));
}
BENCHMARK(BM_Compose);

void BM_ComposeAndFlipHeadless(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) scene.frame();
}
BENCHMARK(BM_ComposeAndFlipHeadless);

void BM_MemcpyComposeBytes(benchmark::State& state) {
  std::vector<char> a(kComposeBytes, 1), b(kComposeBytes, 2);
  for (auto _ : state) copyBytes(b, a);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kComposeBytes));
}
BENCHMARK(BM_MemcpyComposeBytes);

// The CPU presenter's scaler into a 32-bit window surface of w x h.
struct Scaling {
  SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
  std::vector<std::uint16_t> frame = std::vector<std::uint16_t>(640 * 480);
  std::vector<char> out;
  FrameScaler scaler;
  Scaling(int w, int h) : out(static_cast<std::size_t>(w) * h * 4) {
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint16_t>(i * 7919);
    scaler.setTarget(w, h, layoutOf(*format));
    scaler.paintBorders(out.data(), w * 4);
  }
  ~Scaling() { SDL_FreeFormat(format); }
  void scale() {
    scaler.scale(frame.data(), 640 * 2, out.data(), scaler.box().outW * 4);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
};

void BM_Scale(benchmark::State& state) {
  Scaling s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) s.scale();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(s.out.size()));
}
BENCHMARK(BM_Scale)->Args({640, 480})->Args({1280, 1024})->Args({1920, 1080})->Args({3840, 2160});

void BM_MemcpyScreen(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0) * state.range(1) * 4);
  std::vector<char> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) copyBytes(b, a);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpyScreen)
    ->Args({640, 480})
    ->Args({1280, 1024})
    ->Args({1920, 1080})
    ->Args({3840, 2160});

// Medians of `work` and of `reference`, interleaved in one run so both see the same machine
// state.
std::pair<double, double> medians(int runs, const std::function<void()>& work,
                                  const std::function<void()>& reference) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> a, b;
  for (int i = 0; i < 20; ++i) {
    work();
    reference();
  }
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    work();
    const auto t1 = Clock::now();
    reference();
    const auto t2 = Clock::now();
    a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return {a[a.size() / 2], b[b.size() / 2]};
}

// The pacer on the real clock, its present standing for a display that takes `present` seconds
// (27 ms: SDL's GL renderer on llvmpipe under a Wayland compositor): passes and frames shown a
// second over two seconds, beside the 60 passes a second the game is timed for.
void pacingWithSlowPresents() {
  struct RealClock : Clock {
    double now() override {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
    }
    void sleepUntil(double t) override {
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(t))));
    }
  } clock;
  std::printf("\npacing with a slow present (real clock, 2 s each):\n");
  std::printf("%-12s %10s %10s %14s\n", "present ms", "passes/s", "frames/s", "passes / 60");
  for (const double present : {0.0, 0.010, 0.020, 0.027, 0.040}) {
    FramePacer pacer;
    int passes = 0, frames = 0;
    const double start = clock.now();
    while (clock.now() - start < 2.0) {
      pacer.frame(clock, [&] {
        ++frames;
        std::this_thread::sleep_for(std::chrono::duration<double>(present));
      });
      ++passes;
    }
    const double took = clock.now() - start;
    std::printf("%-12.0f %10.1f %10.1f %14.3f\n", present * 1000, passes / took, frames / took,
                passes / took / 60);
  }
}

void summary() {
  {
    Scene scene;
    std::vector<char> a(kComposeBytes, 1), b(kComposeBytes, 2);
    const auto [c, m] = medians(
        2000, [&] { scene.compose(); }, [&] { copyBytes(b, a); });
    std::printf("\ncompose one pass (real pictures, CLEAR shown): median %.1f us\n", c);
    std::printf("memcpy of the %zu bytes it writes:          median %.1f us\n", kComposeBytes, m);
    std::printf("ratio compose / memcpy: %.2f; frame budget at 60/s: 16667 us (%.2f%% used)\n",
                c / m, 100 * c / 16667);
  }
  std::printf("\nscaler into a 32-bit window surface, beside a memcpy of one screen:\n");
  std::printf("%-10s %12s %12s %8s\n", "screen", "scale us", "memcpy us", "ratio");
  for (const auto& [w, h] : {std::pair{640, 480}, {1280, 1024}, {1920, 1080}, {3840, 2160}}) {
    Scaling s(w, h);
    std::vector<char> a(s.out.size(), 1), b(s.out.size(), 2);
    const auto [sc, m] = medians(
        300, [&] { s.scale(); }, [&] { copyBytes(b, a); });
    std::printf("%4dx%-5d %12.1f %12.1f %8.2f\n", w, h, sc, m, sc / m);
  }
  pacingWithSlowPresents();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  return 0;
}
