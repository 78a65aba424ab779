// The floor for playing: a minimal SDL program that does what a pass of the game needs the
// display for and nothing else. Every pass it changes a 640 x 480 RGB565 frame, converts it to
// the window's format and scales it nearest-neighbour with SDL's own blits into the full-screen
// window's surface (letterboxed, as large as fits), shows that, then sleeps to the next 1/60 s.
// On X11 the surface is the window's own (no GL), as the game's CPU presenter has it; SDL's
// wayland driver has none and puts a texture behind it. Its window is called "Form1", as the
// game's is. With PELK_PASS_REPORT set it answers SIGUSR1 as the program does: "pelk: passes N"
// on stderr.
#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<std::uint64_t> passes{0};

extern "C" void report(int) {
  const int saved = errno;
  char text[48] = "pelk: passes ";
  char* end = std::to_chars(text + 13, text + sizeof text - 1, passes.load()).ptr;
  *end++ = '\n';
  [[maybe_unused]] const ssize_t n = write(2, text, static_cast<std::size_t>(end - text));
  errno = saved;
}

timespec plus(timespec t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1000000000) {
    t.tv_nsec -= 1000000000;
    ++t.tv_sec;
  }
  return t;
}

}  // namespace

int main() {
  const char* wantReport = std::getenv("PELK_PASS_REPORT");
  if (wantReport != nullptr && *wantReport != 0) std::signal(SIGUSR1, report);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland,x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("Form1", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 16, SDL_PIXELFORMAT_RGB565);
  if (window == nullptr || frame == nullptr) {
    std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
    return 1;
  }
  const char* video = SDL_GetCurrentVideoDriver();
  if (video != nullptr && std::strcmp(video, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_Surface* converted = nullptr;
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (bool running = true; running;) {
    passes.fetch_add(1, std::memory_order_relaxed);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) {
        running = false;
      }
    }
    // A white frame with a bar that moves a pixel a pass: every pass shows a new frame.
    const auto pass = static_cast<int>(passes.load(std::memory_order_relaxed) % 600);
    SDL_FillRect(frame, nullptr, 0xffff);
    const SDL_Rect bar{pass + 20, 65, 10, 300};
    SDL_FillRect(frame, &bar, 0x07f7);
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (screen != nullptr) {
      // The frame in the window's format, then scaled (SDL scales only within one format).
      if (converted == nullptr || converted->format->format != screen->format->format) {
        SDL_FreeSurface(converted);
        converted = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, screen->format->format);
      }
      const double scale = std::min(screen->w / 640.0, screen->h / 480.0);
      const int w = static_cast<int>(640 * scale), h = static_cast<int>(480 * scale);
      SDL_Rect to{(screen->w - w) / 2, (screen->h - h) / 2, w, h};
      SDL_FillRect(screen, nullptr, 0);
      if (converted != nullptr && SDL_BlitSurface(frame, nullptr, converted, nullptr) == 0) {
        SDL_BlitScaled(converted, nullptr, screen, &to);
      }
      SDL_UpdateWindowSurface(window);
    }
    next = plus(next, 1000000000 / 60);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
  SDL_FreeSurface(converted);
  SDL_FreeSurface(frame);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
