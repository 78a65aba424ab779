// createdx, initdisplay and releasedisplay; the flip to a headless screen; the real-window
// path on SDL's dummy video driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
struct LeakCheckOff {
  LeakCheckOff() { __lsan_disable(); }
  ~LeakCheckOff() { __lsan_enable(); }
};
#else
struct LeakCheckOff {
  LeakCheckOff() {}  // non-trivial, like the checked one
};
#endif

#include "platform/picture.h"
#include "support.h"

namespace pelk::testing {
namespace {

using Module = HeadlessDisplay;

TEST_F(Module, SetUpFillsAllFourAndReleaseEmptiesThemAndShowsThePointerOnce) {
  setUpDisplay();
  ASSERT_TRUE(dx && dd && primary && backbuffer);
  EXPECT_TRUE(window->isOpen());
  EXPECT_EQ(backbuffer->width(), 640);
  EXPECT_EQ(backbuffer->height(), 480);
  std::weak_ptr<DirectDrawSurface7> heldBack = backbuffer, heldPrimary = primary;
  std::weak_ptr<DirectDraw7> heldDd = dd;
  releasedisplay();
  EXPECT_FALSE(dx || dd || primary || backbuffer);
  EXPECT_TRUE(heldBack.expired() && heldPrimary.expired() && heldDd.expired());
  EXPECT_EQ(system.cursorShows, 1);
  system.endProgram();  // the restore hook is gone: no second show
  EXPECT_EQ(system.cursorShows, 1);
}

TEST_F(Module, WithoutTheRootObjectSetUpFailsQuietly) {
  bool ok = true;
  EXPECT_NO_THROW(ok = initdisplay(*window));
  EXPECT_FALSE(ok);
  EXPECT_FALSE(dx || dd || primary || backbuffer);
  releasedisplay();
  EXPECT_EQ(system.cursorShows, 1);
}

TEST_F(Module, RefusedModeLeavesDdAndReleaseTakesOnlyWhatExists) {
  headlessScreen().refuseDisplayMode = true;
  ASSERT_TRUE(createdx());
  EXPECT_FALSE(initdisplay(*window));
  EXPECT_TRUE(dx && dd);
  EXPECT_FALSE(primary || backbuffer);
  releasedisplay();
  EXPECT_FALSE(dx || dd || primary || backbuffer);
  EXPECT_EQ(system.cursorShows, 1);
}

TEST_F(Module, EndingTheProgramWhileTheDisplayIsHeldShowsThePointer) {
  setUpDisplay();
  system.endProgram();
  EXPECT_EQ(system.cursorShows, 1);
}

TEST_F(Module, FlipShowsTheBackBufferAndKeepsACopyOfEachFrame) {
  setUpDisplay();
  backbuffer->SetForeColor(0);
  backbuffer->SetFillColor(RGB(0, 255, 184));
  backbuffer->DrawBox(0, 0, 640, 480);
  primary->Flip(backbuffer.get(), 0);
  EXPECT_EQ(headlessScreen().presented, 1);
  const std::shared_ptr<SDL_Surface> first = headlessScreen().last;
  ASSERT_TRUE(first);
  ASSERT_EQ(first->w, 640);
  ASSERT_EQ(first->h, 480);
  EXPECT_EQ(0, std::memcmp(first->pixels, backbuffer->sdl()->pixels,
                           static_cast<std::size_t>(first->pitch) * 480));
  EXPECT_EQ(primary->pixel(5, 5), 0x07F7);

  // The back buffer keeps its picture; the next frame does not change the held copy.
  EXPECT_EQ(backbuffer->pixel(5, 5), 0x07F7);
  backbuffer->SetFillColor(RGB(255, 255, 255));
  backbuffer->DrawBox(0, 0, 640, 480);
  primary->Flip(backbuffer.get(), 0);
  EXPECT_EQ(headlessScreen().presented, 2);
  const std::uint16_t* firstPixels = static_cast<const std::uint16_t*>(first->pixels);
  EXPECT_EQ(firstPixels[5 * first->pitch / 2 + 5], 0x07F7);
  const std::uint16_t* lastPixels =
      static_cast<const std::uint16_t*>(headlessScreen().last->pixels);
  EXPECT_EQ(lastPixels[5 * first->pitch / 2 + 5], 0xFFFF);
}

TEST_F(Module, FlipAfterReleaseIsAnError) {
  setUpDisplay();
  auto heldPrimary = primary;
  auto heldBack = backbuffer;
  releasedisplay();
  EXPECT_THROW(heldPrimary->Flip(heldBack.get(), 0), DisplayError);
}

class DummyVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    setSystem(&system);
    resetHeadlessScreen();
    sdlWindow = SDL_CreateWindow("Form1", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(sdlWindow, nullptr) << SDL_GetError();
    window = std::make_unique<SdlWindow>(sdlWindow);
  }
  void TearDown() override {
    releasedisplay();
    if (sdlWindow != nullptr) SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
    setSystem(nullptr);
  }
  HeadlessSystem system;
  SDL_Window* sdlWindow = nullptr;
  std::unique_ptr<SdlWindow> window;
};

TEST_F(DummyVideo, RealWindowGoesDesktopFullScreenWithARendererAndReleaseUndoesIt) {
  ASSERT_TRUE(createdx());
  ASSERT_TRUE(initdisplay(*window));
  EXPECT_TRUE(window->isOpen());
  EXPECT_NE(SDL_GetRenderer(sdlWindow), nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            SDL_WINDOW_FULLSCREEN_DESKTOP);
  for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(primary->Flip(backbuffer.get(), 0));
  // The frame is drawn into the output's letterbox, at its scale.
  SDL_Renderer* r = SDL_GetRenderer(sdlWindow);
  int ow = 0, oh = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(r, &ow, &oh), 0);
  const Letterbox box = letterbox(ow, oh);
  SDL_Rect viewport{};
  float sx = 0, sy = 0;
  SDL_RenderGetViewport(r, &viewport);
  SDL_RenderGetScale(r, &sx, &sy);
  // (SDL reports the viewport in scaled units, truncated.)
  EXPECT_NEAR(viewport.x * sx, box.x, sx);
  EXPECT_NEAR(viewport.y * sy, box.y, sy);
  EXPECT_NEAR(viewport.w * sx, box.w, sx);
  EXPECT_NEAR(viewport.h * sy, box.h, sy);
  EXPECT_EQ(sx, box.scale);
  EXPECT_EQ(sy, box.scale);
  EXPECT_EQ(headlessScreen().presented, 0);  // shown on the window, not in memory
  releasedisplay();
  EXPECT_EQ(SDL_GetRenderer(sdlWindow), nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(system.cursorShows, 1);
}

TEST_F(DummyVideo, RestoreHookLeavesFullScreen) {
  ASSERT_TRUE(createdx());
  ASSERT_TRUE(initdisplay(*window));
  system.endProgram();
  EXPECT_EQ(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
  EXPECT_EQ(system.cursorShows, 1);
}

// Misuse: the window goes first. SDL 2 cannot free a renderer whose window is gone, so the
// display leaves it (the leak checker is told); what matters is that nothing touches the
// dead window.
TEST_F(DummyVideo, WindowDestroyedBeforeReleaseIsNoCrash) {
  ASSERT_TRUE(createdx());
  {
    LeakCheckOff off;
    ASSERT_TRUE(initdisplay(*window));
  }
  auto heldPrimary = primary;
  SDL_DestroyWindow(sdlWindow);
  sdlWindow = nullptr;
  EXPECT_THROW(heldPrimary->Flip(backbuffer.get(), 0), DisplayError);
  heldPrimary.reset();
  releasedisplay();
  EXPECT_FALSE(dd);
}

}  // namespace
}  // namespace pelk::testing
