// What a pass costs beside the memory floor: composing the game's frame with its real pictures
// (CLEAR shown) against a memcpy of the bytes it writes, and the CPU presenter's scaler against
// a memcpy of one screen at common screen sizes. Prints medians and their ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "display/minitdirectx.h"
#include "display/pacing.h"
#include "headless/headless.h"
#include "present/presenter.h"
#include "present/presenting.h"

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

namespace {

// What the game's five pictures cost to load: each set loaded by this program run again in a
// process of its own, kept to what each slot draws from (as the game loads them) and whole,
// beside the shipped pictures kept to their slots. Memory is the process's peak above one that
// only sets up the display.
const char* const kPictureFiles[] = {"pelk.bmp", "background.bmp", "menu.bmp", "clear.bmp",
                                     "fail.bmp"};
const PictureSize kSlots[] = {{299, 243}, {540, 480}, {145, 480}, {292, 117}, {292, 117}};
constexpr const char* kLoadPictures = "--load-pictures";

// The game's display on a headless window, for as long as it lives.
struct HeadlessGameDisplay {
  HeadlessSystem system;
  NoGameEvents events;
  std::unique_ptr<Window> window;
  HeadlessGameDisplay() {
    setSystem(&system);
    window = system.createGameWindow(events);
    createdx();
    initdisplay(*window);
  }
  ~HeadlessGameDisplay() {
    releasedisplay();
    setSystem(nullptr);
  }
};

struct LoadCost {
  double ms = 0;
  double peakKb = 0;  // the process's VmHWM
};

// display_bench --load-pictures FOLDER slots|whole: sets up the display, loads the five
// pictures of FOLDER (none for "-") and writes what that cost to standard output.
int loadPictures(const std::string& folder, bool toSlots) {
  const HeadlessGameDisplay display;
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::shared_ptr<DirectDrawSurface7>> kept;
  for (std::size_t i = 0; i < 5 && folder != "-"; ++i) {
    std::string why;
    const std::string path = folder + "/" + kPictureFiles[i];
    kept.push_back(toSlots ? loadbitmap(dd, path, 1, 1, 1, kSlots[i], why)
                           : loadbitmap(dd, path, 1, 1, 1));
    if (!kept.back()) std::fprintf(stderr, "display_bench: %s: %s\n", path.c_str(), why.c_str());
  }
  LoadCost cost;
  cost.ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmHWM:") status >> cost.peakKb;
  }
  return std::fwrite(&cost, sizeof cost, 1, stdout) == 1 ? 0 : 1;
}

LoadCost loadOnce(const std::string& folder, bool toSlots) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe", flag = kLoadPictures, dir = folder;
  std::string mode = toSlots ? "slots" : "whole";
  char* args[] = {self.data(), flag.data(), dir.data(), mode.data(), nullptr};
  pid_t child = -1;
  const bool spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  LoadCost cost{-1, -1};
  if (spawned && read(out[0], &cost, sizeof cost) != sizeof cost) cost = {-1, -1};
  close(out[0]);
  int status = 0;
  if (spawned) waitpid(child, &status, 0);
  return cost;
}

// The medians of three loads.
LoadCost loadInProcess(const std::string& folder, bool toSlots) {
  std::vector<double> ms, kb;
  for (int i = 0; i < 3; ++i) {
    const LoadCost c = loadOnce(folder, toSlots);
    ms.push_back(c.ms);
    kb.push_back(c.peakKb);
  }
  std::sort(ms.begin(), ms.end());
  std::sort(kb.begin(), kb.end());
  return {ms[1], kb[1]};
}

// A 8192 x 8192 run-length picture: the header, a palette of `colours` entries, the stream.
std::string runLengthFile(std::uint16_t bits, int colours, const std::string& stream) {
  std::string f = std::string("BM") + std::string(52, '\0');
  const auto le32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      f[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  };
  le32(10, static_cast<std::uint32_t>(54 + 4 * colours));
  le32(14, 40);
  le32(18, 8192);
  le32(22, 8192);
  f[26] = 1;
  f[28] = static_cast<char>(bits);
  f[30] = bits == 8 ? 1 : 2;
  for (int i = 0; i < colours; ++i)
    f += std::string{static_cast<char>(i * 16), '\x40', '\x80', '\0'};
  return f + stream;
}

void pictureCosts() {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::temp_directory_path() / ("pelk-bench-" + std::to_string(getpid()));
  std::string rle4;  // every row runs of 254 pixels of two colours by turns
  for (int y = 0; y < 8192; ++y) {
    for (int x = 0; x < 8192; x += 254)
      rle4 += {static_cast<char>(std::min(254, 8192 - x)), '\x12'};
    rle4 += {'\0', '\0'};
  }
  const struct {
    const char* name;
    std::string file;
  } sets[] = {{"rle8-8192", runLengthFile(8, 256, {'\0', '\1'})},
              {"rle4-8192", runLengthFile(4, 16, rle4 + std::string{'\0', '\1'})}};
  for (const auto& set : sets) {
    fs::create_directories(scratch / set.name);
    for (const char* f : kPictureFiles)
      std::ofstream(scratch / set.name / f, std::ios::binary) << set.file;
  }
  const std::string shipped = std::string(PELK_SOURCE_DIR) + "/gamedata/images";
  loadOnce(shipped, true);  // the files and the program in the page cache for all that follow
  const LoadCost floor = loadInProcess("-", true);
  const LoadCost reference = loadInProcess(shipped, true);
  const auto above = [&](const LoadCost& c) { return c.peakKb - floor.peakKb; };
  std::printf(
      "\nloading the five pictures, each set in a process of its own (peak memory above %.0f kB,\n"
      "the display alone; medians of 3); ratios to the shipped pictures kept to their slots:\n",
      floor.peakKb);
  std::printf("%-26s %10s %8s %10s %8s\n", "pictures", "peak kB", "ratio", "load ms", "ratio");
  const auto line = [&](const char* what, const LoadCost& c) {
    std::printf("%-26s %10.0f %8.2f %10.2f %8.2f\n", what, above(c), above(c) / above(reference),
                c.ms, c.ms / reference.ms);
  };
  line("shipped, to their slots", reference);
  line("shipped, whole", loadInProcess(shipped, false));
  for (const auto& set : sets) {
    const std::string folder = (scratch / set.name).string();
    const std::string name = set.name;
    line((name + ", to their slots").c_str(), loadInProcess(folder, true));
    line((name + ", whole").c_str(), loadInProcess(folder, false));
  }
  fs::remove_all(scratch);
}

// A colour-keyed copy of 540 x 480 pixels from a picture 8192 wide, clipped to that width, beside
// the same copy from a picture only as wide as the copy: both show the same pixels. Every other
// pixel of both pictures is the key, so each row is a run of spans.
void clippedCopyCost() {
  const HeadlessGameDisplay display;
  const auto striped = [](int w) {
    DDSURFACEDESC2 desc;
    desc.lFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.lWidth = w;
    desc.lHeight = 480;
    desc.ddsCaps.lCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    auto s = dd->CreateSurface(desc);
    SDL_Surface* p = s->GetDC();
    for (int y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<std::uint16_t*>(static_cast<char*>(p->pixels) + y * p->pitch);
      for (int x = 0; x < w; ++x) row[x] = x % 2 == 0 ? 0 : static_cast<std::uint16_t>(0x1234 + y);
    }
    s->ReleaseDC(p);
    s->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0});
    s->prepareCopies();
    return s;
  };
  const auto wide = striped(8192), narrow = striped(540);
  std::printf(
      "\ncolour-keyed copy of 540 x 480 (every other pixel keyed), beside the same copy from\n"
      "a picture 540 wide:\n");
  std::printf("%-34s %10s %10s %8s\n", "copied from the 8192-wide picture", "us", "540 us",
              "ratio");
  for (const auto& [what, left] :
       {std::pair{"its left end", 0}, std::pair{"its right end", 8192 - 540}}) {
    const auto [w, n] = medians(
        300,
        [&] {
          backbuffer->BltFast(0, 0, wide.get(), RECT{left, 0, left + 540, 480},
                              DDBLTFAST_SRCCOLORKEY);
        },
        [&] {
          backbuffer->BltFast(0, 0, narrow.get(), RECT{0, 0, 540, 480}, DDBLTFAST_SRCCOLORKEY);
        });
    std::printf("%-34s %10.1f %10.1f %8.2f\n", what, w, n, w / n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == kLoadPictures) {
    return loadPictures(argv[2], std::string(argv[3]) == "slots");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  summary();
  clippedCopyCost();
  pictureCosts();
  return 0;
}
