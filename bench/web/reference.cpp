// The benchmark's reference: a bare SDL program on emscripten that presents a changing 640 x 480
// frame every pass of the browser's frame loop, through the same window surface the game's page
// uses; the page scales its canvas as the game's page does.
#include <SDL.h>
#include <emscripten.h>

#include <cstdint>

namespace {

SDL_Window* window = nullptr;
std::uint32_t passes = 0;

void pass() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
  }
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (s == nullptr) return;
  auto* row = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < s->h; ++y, row += s->pitch) {
    auto* p = reinterpret_cast<std::uint32_t*>(row);
    for (int x = 0; x < s->w; ++x)
      p[x] = (static_cast<std::uint32_t>(x + passes) & 0xFFu) << 8 | (y & 0xFF);
  }
  SDL_UpdateWindowSurface(window);
  ++passes;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE double pelk_passes() {
  return passes;
}

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  window = SDL_CreateWindow("reference", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
  if (window == nullptr) return 1;
  emscripten_set_main_loop(pass, 0, false);
  return 0;
}
