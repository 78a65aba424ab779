// DrawText: the letters in the fore colour and nothing else.
#include "display/text.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support.h"

namespace pelk::testing {
namespace {

// Draws short texts on the headless back buffer and reads the pixels back to check the colour,
// extent and clipping of the letters and what happens without a font. The tests need a usable
// font, except the one that sets a path to a missing file. That setting lies outside the fixture,
// so TearDown sets it again before the display is released.
class Text : public HeadlessDisplay {
 protected:
  void SetUp() override {
    HeadlessDisplay::SetUp();
    setUpDisplay();
  }
  void TearDown() override {
    text::setFontFile("");
    HeadlessDisplay::TearDown();
  }
};

TEST_F(Text, FontIsFoundAndTheGaugeTitlesFitTheirGauges) {
  const std::string file = text::fontFile();
  ASSERT_FALSE(file.empty());
  // The lower limits keep an empty or tiny size from passing as a fit.
  const SDL_Point count = text::size("COUNT");
  EXPECT_GT(count.x, 20);
  EXPECT_LE(count.x, 50);  // the COUNT gauge is 50 px wide
  EXPECT_GE(count.y, 9);
  EXPECT_LE(count.y, 16);
}

// Only fore-colour pixels are written, all inside the text's box, over any background.
TEST_F(Text, LettersAreTheForeColourWithNoBackground) {
  struct Case {
    std::int32_t fore;
    std::uint16_t background;
  };
  const Case cases[] = {
      {0, 0xFFFF},                   // black on white, as over the gauges
      {RGB(199, 25, 82), 0x07F7},    // coloured on coloured
      {RGB(255, 255, 255), 0x0000},  // white on black
  };
  const SDL_Point box = text::size("COUNT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fore);
    SDL_FillRect(backbuffer->sdl(), nullptr, c.background);
    backbuffer->SetForeColor(c.fore);
    backbuffer->DrawText(512, 45, "COUNT", false);
    // Takes the channels from the lowest byte up, red first: RGB(199, 25, 82) is 0x5219C7, giving
    // 0xC7, 0x19 and 0x52.
    const SDL_Color fc{static_cast<Uint8>(c.fore & 0xFF), static_cast<Uint8>((c.fore >> 8) & 0xFF),
                       static_cast<Uint8>((c.fore >> 16) & 0xFF), 255};
    const std::uint16_t fore = rgb565(fc.r, fc.g, fc.b);
    int letters = 0;
    std::set<std::uint16_t> other;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::uint16_t p = backbuffer->pixel(x, y);
        const bool inBox = x >= 512 && x < 512 + box.x && y >= 45 && y < 45 + box.y;
        if (p == fore && inBox) ++letters;
        // A smoothed letter edge would mix the two colours and land here, inside the box or out.
        if (p != fore && p != c.background) other.insert(p);
        if (!inBox && p != c.background) {
          ADD_FAILURE() << "outside the text's box: " << x << ", " << y;
          // Leaves the whole test at the first stray pixel, as one misplaced text could report
          // thousands.
          return;
        }
      }
    }
    // Without this, a call that drew nothing would pass the other checks.
    EXPECT_GT(letters, 40);
    EXPECT_TRUE(other.empty()) << "blended pixels: " << other.size();
  }
}

TEST_F(Text, ClippedAtTheScreenEdgeLikeTheSameTextMoved) {
  auto draw = [&](std::int32_t x, std::int32_t y) {
    SDL_FillRect(backbuffer->sdl(), nullptr, 0xFFFF);
    backbuffer->SetForeColor(0);
    backbuffer->DrawText(x, y, "TIME", false);
    std::vector<std::uint16_t> px;
    for (int yy = 0; yy < 20; ++yy) {
      for (int xx = 0; xx < 40; ++xx) px.push_back(backbuffer->pixel(xx, yy));
    }
    return px;
  };
  const auto whole = draw(0, 0);
  const auto clipped = draw(-3, -2);
  // The clipped text is the whole one moved by (-3, -2), so its (0, 0) must equal (3, 2) of the
  // whole. The limits 37 and 18 keep the shifted index inside the 40 x 20 capture: (36, 17) reads
  // its last pixel, (39, 19).
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 37; ++x) {
      ASSERT_EQ(clipped[static_cast<std::size_t>(y * 40 + x)],
                whole[static_cast<std::size_t>((y + 2) * 40 + x + 3)])
          << x << ", " << y;
    }
  }
  // Far outside: nothing drawn, nothing overflows.
  backbuffer->DrawText(INT32_MAX, INT32_MIN, "TIME", false);
  backbuffer->DrawText(INT32_MIN, INT32_MAX, "TIME", false);
  backbuffer->DrawText(10, 10, "", false);
}

TEST_F(Text, MissingFontIsReportedOnceAndDrawsNothing) {
  text::setFontFile("/nonexistent/font.ttf");
  SDL_FillRect(backbuffer->sdl(), nullptr, 0xFFFF);
  backbuffer->SetForeColor(0);
  ::testing::internal::CaptureStderr();
  backbuffer->DrawText(10, 10, "COUNT", false);
  // A second draw with the same missing font, to show that the message is not repeated.
  backbuffer->DrawText(10, 40, "TIME", false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // One newline means one line of output for both draws.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("font"), std::string::npos) << err;
  // The area takes in the starting points of both texts, (10, 10) and (10, 40), with room for
  // their letters.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) ASSERT_EQ(backbuffer->pixel(x, y), 0xFFFF) << x << ", " << y;
  }
}

}  // namespace
}  // namespace pelk::testing
