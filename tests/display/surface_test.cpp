// Boxes, colours and colour-keyed copies on the back buffer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "support.h"

namespace pelk::testing {
namespace {

// Checks what the display module's surfaces hold after boxes, colour-keyed copies and flips,
// mostly by comparing whole 640 x 480 screens with values worked out pixel by pixel. Surfaces
// brings up the headless display and starts each test on a white back buffer; Blits adds a small
// source with a known key pattern; Deferred adds larger pictures and compares two runs of the same
// operations. The fixtures build on one another, so each SetUp calls its base first. Expected
// pixels are raw RGB565 numbers, while the colour setters take RGB values.
constexpr std::uint16_t kWhite = 0xFFFF;
constexpr std::uint16_t kRed = rgb565(255, 0, 0);
constexpr std::uint16_t kGreen = rgb565(0, 255, 0);

class Surfaces : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
    // Taken after setUpDisplay(), which creates the display. The pointer owns nothing, so it must
    // not be used once TearDown has released the display.
    back = backbuffer.get();
    SDL_FillRect(back->sdl(), nullptr, kWhite);
  }
  // Every pixel of the back buffer against `expected(x, y)`; reports the first few misses.
  template <typename F>
  void expectScreen(F expected) {
    // Both loops test this count, so the fifth miss ends the whole scan and a wrong fill does not
    // print a failure for each of 307,200 pixels.
    int misses = 0;
    for (int y = 0; y < 480 && misses < 5; ++y) {
      for (int x = 0; x < 640 && misses < 5; ++x) {
        const std::uint16_t want = expected(x, y);
        if (back->pixel(x, y) != want) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << back->pixel(x, y)
                        << ", expected " << want;
          ++misses;
        }
      }
    }
  }
  // The size is passed on unchecked, which lets the flip chain test ask for bad sizes and see
  // CreateSurface throw.
  std::shared_ptr<DirectDrawSurface7> offscreen(int w, int h) {
    DDSURFACEDESC2 d;
    d.lFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.lWidth = w;
    d.lHeight = h;
    d.ddsCaps.lCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return dd->CreateSurface(d);
  }
  DirectDrawSurface7* back = nullptr;
};

struct BoxCase {
  std::int32_t x1, y1, x2, y2;
};

// Border in the fore colour, inside in the fill colour, (x2, y2) excluded, clipped to the
// screen; inverted or empty corners paint nothing.
TEST_F(Surfaces, DrawBoxPaintsBorderAndInsideUpToTheExclusiveCorner) {
  // {10, 20, 15, 24} has its border in columns 10 and 14 and rows 20 and 23, leaving 3 x 2 fill
  // pixels. {-5, -7, 3, 2} keeps only its right and bottom border, column 2 and row 1, so (0, 0)
  // is fill: clipping must not move the border to the screen's edge.
  const BoxCase cases[] = {
      {10, 20, 15, 24},              // small box
      {3, 3, 4, 4},                  // one pixel: all border
      {50, 50, 52, 60},              // two wide: no inside
      {-5, -7, 3, 2},                // past the top-left corner
      {630, 470, 700, 500},          // past the bottom-right corner
      {INT32_MIN, 5, INT32_MAX, 9},  // wider than any screen, no overflow
      {100, 100, 90, 120},           // inverted x
      {100, 100, 120, 90},           // inverted y
      {100, 100, 100, 120},          // empty
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2);
    SDL_FillRect(back->sdl(), nullptr, kWhite);
    back->SetForeColor(RGB(255, 0, 0));
    back->SetFillColor(RGB(0, 255, 0));
    back->DrawBox(c.x1, c.y1, c.x2, c.y2);
    // Widened so that x2 - 1 and y2 - 1 cannot overflow, whatever corner a case is given.
    const std::int64_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    expectScreen([&](std::int64_t x, std::int64_t y) -> std::uint16_t {
      if (x < x1 || x >= x2 || y < y1 || y >= y2) return kWhite;
      const bool border = x == x1 || x == x2 - 1 || y == y1 || y == y2 - 1;
      return border ? kRed : kGreen;
    });
  }
}

TEST_F(Surfaces, WholeScreenClearHasItsOutlineInTheForeColour) {
  // Red is neither of the box's colours, so a pixel the box misses is found.
  SDL_FillRect(back->sdl(), nullptr, kRed);
  back->SetForeColor(0);
  back->SetFillColor(RGB(255, 255, 255));
  back->DrawBox(0, 0, 640, 480);
  expectScreen([](int x, int y) -> std::uint16_t {
    return (x == 0 || y == 0 || x == 639 || y == 479) ? 0 : kWhite;
  });
}

TEST_F(Surfaces, ColoursAreMatchedToRgb565) {
  struct Case {
    std::int32_t color;
    std::uint16_t pixel;
  };
  // Red is the lowest byte of an RGB value, and each channel loses its low bits: RGB(199, 25, 82)
  // gives 199 >> 3 = 24, 25 >> 2 = 6 and 82 >> 3 = 10, packed as 24 << 11 | 6 << 5 | 10 = 0xC0CA.
  const Case cases[] = {
      {RGB(255, 255, 255), 0xFFFF},  // white
      {0, 0x0000},                   // black
      {RGB(0, 255, 184), 0x07F7},    // COUNT bar
      {RGB(199, 25, 82), 0xC0CA},    // TIME bar
      {RGB(255, 255, 200), 0xFFF9},  // cursor, brightest
      {RGB(100, 100, 200), 0x6339},  // cursor, darkest
      {RGB(7, 3, 7), 0x0000},        // too dark for 16 bits
      {RGB(8, 4, 8), 0x0821},
      {RGB(255, 0, 0) | 0x7F000000, 0xF800},  // bits above blue are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    back->SetFillColor(c.color);
    back->SetForeColor(c.color);
    // Three by three is the smallest box with an inside: (1, 1) is fill and the eight pixels
    // around it are border.
    back->DrawBox(0, 0, 3, 3);
    EXPECT_EQ(back->pixel(1, 1), c.pixel);  // fill
    EXPECT_EQ(back->pixel(0, 0), c.pixel);  // border
  }
}

TEST_F(Surfaces, ColoursStartBlackAndPersistAcrossFlips) {
  // Drawn before any colour is set, over the white from SetUp, so a 0 here has to come from the
  // box.
  back->DrawBox(0, 0, 3, 3);
  EXPECT_EQ(back->pixel(0, 0), 0);
  EXPECT_EQ(back->pixel(1, 1), 0);
  back->SetForeColor(RGB(255, 0, 0));
  back->SetFillColor(RGB(0, 255, 0));
  primary->Flip(backbuffer.get(), 0);
  primary->Flip(backbuffer.get(), 0);
  // Neither the colours nor the pointer are renewed after the flips, so Flip must keep the same
  // surface object and its colours.
  back->DrawBox(10, 10, 13, 13);
  EXPECT_EQ(back->pixel(10, 10), kRed);
  EXPECT_EQ(back->pixel(11, 11), kGreen);
}

// A source whose every pixel is distinct, with some pixels at the key value 0.
class Blits : public Surfaces {
 protected:
  void SetUp() override {
    Surfaces::SetUp();
    src = offscreen(8, 6);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) setPixel(*src, x, y, value(x, y));
    }
    src->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0});
  }
  // 0 (keyed) on the diagonal, otherwise a value unique to (x, y).
  static std::uint16_t value(int x, int y) {
    // x stays below 16, so each (x, y) off the diagonal gets its own number: (3, 2) gives 0x1000 +
    // 32 + 3 = 0x1023. None of these is 0 or kWhite, which would be mistaken for a keyed or an
    // untouched pixel.
    return x == y ? 0 : static_cast<std::uint16_t>(0x1000 + 16 * y + x);
  }
  std::shared_ptr<DirectDrawSurface7> src;
};

TEST_F(Blits, CopiesUnscaledSkippingKeyedPixelsClippedToTheScreen) {
  struct Case {
    std::int32_t x, y;
    RECT r;
  };
  const Case cases[] = {
      {100, 50, {0, 0, 8, 6}},               // whole source
      {100, 50, {2, 1, 6, 5}},               // part of it
      {-3, -2, {0, 0, 8, 6}},                // past the top-left corner
      {636, 477, {0, 0, 8, 6}},              // past the bottom-right corner
      {100, 50, {-4, -4, 20, 20}},           // source rectangle larger than the source
      {INT32_MAX, INT32_MIN, {0, 0, 8, 6}},  // far outside: nothing, no overflow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " from " << c.r.Left << "," << c.r.Top
                                      << "," << c.r.Right << "," << c.r.Bottom);
    SDL_FillRect(back->sdl(), nullptr, kWhite);
    EXPECT_EQ(back->BltFast(c.x, c.y, src.get(), c.r, DDBLTFAST_SRCCOLORKEY), DD_OK);
    expectScreen([&](std::int64_t x, std::int64_t y) -> std::uint16_t {
      // Works back from the screen to the source. With {2, 1, 6, 5} copied to (100, 50), screen
      // (100, 51) comes from source (2, 2), which is keyed and stays white. With {-4, -4, 20, 20},
      // source (0, 0) lands on (104, 54): cutting the rectangle to the source shifts the target
      // too. The 64-bit x and y keep y - INT32_MIN from overflowing.
      const std::int64_t sx = x - c.x + c.r.Left, sy = y - c.y + c.r.Top;
      const bool inRect = sx >= c.r.Left && sx < c.r.Right && sy >= c.r.Top && sy < c.r.Bottom;
      const bool inSource = sx >= 0 && sx < 8 && sy >= 0 && sy < 6;
      if (!inRect || !inSource) return kWhite;
      const std::uint16_t v = value(static_cast<int>(sx), static_cast<int>(sy));
      return v == 0 ? kWhite : v;
    });
  }
}

TEST_F(Blits, WithoutTheKeyFlagBlackIsCopiedAndTheKeyStays) {
  EXPECT_EQ(back->BltFast(10, 10, src.get(), RECT{0, 0, 8, 6}, DDBLTFAST_NOCOLORKEY), DD_OK);
  // Source (2, 2) is on the keyed diagonal, so its 0 shows only if the key was ignored. The keyed
  // copy that follows skips the same pixel, which proves the key was not lost.
  EXPECT_EQ(back->pixel(12, 12), 0);
  EXPECT_EQ(back->pixel(13, 12), value(3, 2));
  EXPECT_EQ(back->BltFast(30, 10, src.get(), RECT{0, 0, 8, 6}, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(back->pixel(32, 12), kWhite);
}

TEST_F(Blits, BadCopiesReportAStatusAndDrawNothing) {
  // Three refusals: no source, a rectangle whose left edge is right of its right edge, and a
  // surface copied onto itself.
  EXPECT_NE(back->BltFast(0, 0, nullptr, RECT{0, 0, 8, 6}, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_NE(back->BltFast(0, 0, src.get(), RECT{6, 0, 2, 6}, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_NE(back->BltFast(0, 0, back, RECT{0, 0, 8, 6}, DDBLTFAST_SRCCOLORKEY), DD_OK);
  expectScreen([](int, int) { return kWhite; });
}

// A large box's inside may be painted only when something needs its pixels. Every sequence of
// operations below must leave the very pixels it leaves when each operation's result is looked
// at (which paints whatever waits) before the next one runs; the presented frame too.
class Deferred : public Surfaces {
 protected:
  void SetUp() override {
    Surfaces::SetUp();
    // Opaque: stripes with no pixel of the key colour. Keyed: the same with black holes.
    opaque = picture(300, 200, false);
    keyed = picture(300, 200, true);
    // Gets its pixels in the test, which fills it before each run.
    big = offscreen(400, 300);
  }
  std::shared_ptr<DirectDrawSurface7> picture(int w, int h, bool holes) {
    auto p = offscreen(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Holes are blocks of 7 x 5 pixels, one in three along each row and column of blocks: (0,
        // 0) is in a hole, (7, 0) is not.
        const bool hole = holes && (x / 7 + y / 5) % 3 == 0;
        // The multiplier runs from 1 to 31, so the product is never the key 0 and at most 0xFFDF,
        // within 16 bits.
        setPixel(*p, x, y, hole ? 0 : static_cast<std::uint16_t>(0x0841 * ((x + 3 * y) % 31 + 1)));
      }
    }
    p->SetColorKey(DDCKEY_SRCBLT, DDCOLORKEY{0});
    p->prepareCopies();
    return p;
  }
  void clear(DirectDrawSurface7* s, std::int32_t fill, int x1 = 0, int y1 = 0, int x2 = 640,
             int y2 = 480) {
    // Blue is not used as a fill in these cases, so a lost or misplaced outline differs from the
    // inside.
    s->SetForeColor(RGB(0, 0, 255));
    s->SetFillColor(fill);
    s->DrawBox(x1, y1, x2, y2);
  }
  void copy(DirectDrawSurface7* to, int x, int y, DirectDrawSurface7* from, RECT r) {
    EXPECT_EQ(to->BltFast(x, y, from, r, DDBLTFAST_SRCCOLORKEY), DD_OK);
  }
  std::vector<std::uint16_t> frame() {
    std::vector<std::uint16_t> f;
    f.reserve(640 * 480);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) f.push_back(back->pixel(x, y));
    }
    return f;
  }
  std::shared_ptr<DirectDrawSurface7> opaque, keyed, big;
};

TEST_F(Deferred, EveryOrderOfOperationsShowsWhatEachStepPainted) {
  using Op = std::function<void()>;
  DirectDrawSurface7* front = primary.get();
  const RECT all{0, 0, 300, 200};
  const std::int32_t white = RGB(255, 255, 255), grey = RGB(90, 90, 90);
  struct Case {
    const char* name;
    std::vector<Op> ops;
  };
  // The closures refer to the locals front, all, white and grey, so the list must not outlive
  // them.
  const std::vector<Case> cases = {
      {"copies cover the clear from the left, then the rest",
       {[&] { clear(back, white); }, [&] { copy(back, -10, -5, opaque.get(), all); },
        [&] {
          // Starts at row 190 while the copy before it ends at row 194, so the two overlap. The
          // seven copies still leave the clear showing at the bottom left, for example at (100,
          // 400).
          copy(back, 0, 190, opaque.get(), {0, 0, 300, 200});
        },
        [&] { copy(back, 290, -20, opaque.get(), all); },
        [&] { copy(back, 290, 180, opaque.get(), all); },
        [&] { copy(back, 500, 0, opaque.get(), all); },
        [&] { copy(back, 500, 200, opaque.get(), all); },
        [&] { copy(back, 500, 400, opaque.get(), all); }}},
      {"an opaque copy in the middle of the clear",
       {[&] { clear(back, white); }, [&] { copy(back, 170, 140, opaque.get(), all); }}},
      {"a copy over the whole width, then one down the right side",
       {[&] { clear(back, grey); },
        [&] {
          // The next step repaints big, so this copy has to take the green that big holds now, not
          // the later white.
          copy(back, 0, 0, big.get(), {0, 0, 400, 300});
        },
        [&] { clear(big.get(), white, 0, 0, 400, 300); },
        [&] { copy(back, -50, 100, opaque.get(), all); },
        [&] { copy(back, 250, 100, opaque.get(), all); },
        [&] { copy(back, 550, 50, opaque.get(), all); }}},
      {"a keyed copy shows the clear through its holes",
       {[&] { clear(back, white); }, [&] { copy(back, 100, 100, keyed.get(), all); }}},
      {"boxes on the clear and over each other",
       {[&] { clear(back, white); }, [&] { clear(back, grey, 20, 30, 200, 400); },
        [&] { clear(back, RGB(0, 255, 0), 100, 0, 640, 480); },
        [&] { clear(back, RGB(255, 0, 0), 0, 200, 640, 480); },
        [&] { clear(back, white, 5, 5, 15, 15); }}},
      {"text on the clear",
       {[&] { clear(back, white); }, [&] { back->DrawText(300, 200, "COUNT", false); }}},
      {"the primary, which shares the back buffer's pixels",
       {[&] { clear(back, white); }, [&] { clear(front, grey, 10, 10, 30, 30); },
        [&] { copy(front, 400, 300, opaque.get(), all); },
        [&] {
          // Columns and rows 100 to 199 are both read and written in the shared pixels. Unlike a
          // surface copied onto itself, this copy is expected to return DD_OK.
          copy(back, 100, 100, front, {0, 0, 200, 200});
        }}},
      {"a box pending on a source",
       {[&] { clear(big.get(), grey, 0, 0, 400, 300); }, [&] { clear(back, white); },
        [&] {
          // Both surfaces may have a box waiting here, and the source's must be painted before its
          // pixels are taken.
          copy(back, 0, 0, big.get(), {0, 0, 400, 300});
        }}},
      {"a flip, then the next frame",
       {[&] { clear(back, white); }, [&] { front->Flip(back, 0); }, [&] { clear(back, grey); },
        [&] { copy(back, 0, 0, keyed.get(), all); }}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint16_t> frames[2];
    std::vector<std::uint16_t> shown[2];
    for (int lookEachStep = 0; lookEachStep < 2; ++lookEachStep) {
      // Both runs must start from the same pixels; otherwise the second would begin with what the
      // first left behind.
      SDL_FillRect(back->sdl(), nullptr, kRed);
      SDL_FillRect(big->sdl(), nullptr, kGreen);
      // Keeps a frame presented by the previous run from being taken for this one's.
      resetHeadlessScreen();
      for (const Op& op : c.ops) {
        op();
        if (lookEachStep == 1) {
          // The box may wait on either surface, so both are looked at. The value read does not
          // matter.
          back->pixel(0, 0);
          big->pixel(0, 0);
        }
      }
      frames[lookEachStep] = frame();
      // A run that presented nothing leaves its entry empty, and two empty entries compare equal.
      if (const auto& last = headlessScreen().last) {
        const auto* p = static_cast<const std::uint16_t*>(last->pixels);
        // Reads the rows as one block, so the presented frame must be 16-bit with no padding
        // between rows.
        shown[lookEachStep].assign(p, p + last->w * last->h);
      }
    }
    EXPECT_TRUE(frames[0] == frames[1]);
    EXPECT_TRUE(shown[0] == shown[1]);
  }
}

TEST_F(Surfaces, SurfaceRulesOfTheFlipChain) {
  DDSCAPS2 caps;
  caps.lCaps = DDSCAPS_BACKBUFFER;
  EXPECT_EQ(primary->GetAttachedSurface(caps), backbuffer);
  // Only the primary leads the chain: the back buffer has nothing attached and cannot start a
  // flip.
  EXPECT_THROW(backbuffer->GetAttachedSurface(caps), DisplayError);
  EXPECT_THROW(backbuffer->Flip(nullptr, 0), DisplayError);
  auto other = offscreen(640, 480);
  // The right size is not enough; the surface flipped to must belong to the chain.
  EXPECT_THROW(primary->Flip(other.get(), 0), DisplayError);
  // Each side must be from 1 to 8192. The first entry is spelled std::pair to give the list its
  // type; the bare braces after it could not.
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {8193, 1}, {1, 8193}}) {
    EXPECT_THROW(offscreen(w, h), DisplayError) << w << " x " << h;
  }
  EXPECT_EQ(offscreen(8192, 1)->width(), 8192);
}

}  // namespace
}  // namespace pelk::testing
