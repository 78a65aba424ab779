// The frame's place on an output and the frame pixel each output pixel shows: what the pointer
// hits must be what the scaler drew there, at every size, whole scale or not.
#include "platform/picture.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "platform/scaler.h"
#include "tests/lib/screens.h"

namespace pelk {
namespace {

using testing::Size;
const auto& kSizes = testing::kScreenSizes;

TEST(Letterbox, IsTheLargestCentredRectangleOfTheFramesAspect) {
  struct Case {
    Size out;
    int x, y, w, h;
  };
  const Case cases[] = {
      {{640, 480}, 0, 0, 640, 480},
      {{1280, 1024}, 0, 32, 1280, 960},
      {{1920, 1080}, 240, 0, 1440, 1080},
      {{3840, 2160}, 480, 0, 2880, 2160},
      {{1366, 768}, 171, 0, 1024, 768},
      {{1024, 1280}, 0, 256, 1024, 768},
      {{0, 480}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Letterbox b = letterbox(c.out.w, c.out.h);
    EXPECT_EQ(b.x, c.x) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.y, c.y) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.w, c.w) << c.out.w << "x" << c.out.h;
    EXPECT_EQ(b.h, c.h) << c.out.w << "x" << c.out.h;
  }
}

TEST(Letterbox, TellsThePictureFromTheBorders) {
  struct Case {
    int w, h, x, y;
    bool picture;
  };
  const Case cases[] = {
      // 1000 x 600: the picture is 800 x 600 at x 100..899, borders left and right.
      {1000, 600, 99, 300, false},
      {1000, 600, 100, 300, true},
      {1000, 600, 899, 0, true},
      {1000, 600, 899, 599, true},
      {1000, 600, 900, 300, false},
      {1000, 600, 500, 600, false},
      {1000, 600, 500, -1, false},
      // 640 x 800: 640 x 480 at rows 160..639, borders above and below.
      {640, 800, 320, 159, false},
      {640, 800, 0, 160, true},
      {640, 800, 639, 639, true},
      {640, 800, 320, 640, false},
      {640, 800, 640, 300, false},
      // A window of no size has no picture; far-off points are off it.
      {0, 0, 0, 0, false},
      {1000, 600, INT_MIN, INT_MAX, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox(c.w, c.h).contains(c.x, c.y), c.picture)
        << c.w << " x " << c.h << " at " << c.x << ", " << c.y;
  }
}

// The scaler, writing an RGB565 output (its table is then the identity), draws a frame whose
// pixels hold their own column (then row); every output pixel must map back to the value
// drawn there, and every border pixel outside the frame.
TEST(Letterbox, EveryOutputPixelMapsToTheFramePixelItShows) {
  const PixelLayout rgb565{2, 0xF800, 0x07E0, 0x001F, 0};
  std::vector<std::uint16_t> columns(kScreenW * kScreenH), rows(kScreenW * kScreenH);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      columns[static_cast<std::size_t>(y * kScreenW + x)] = static_cast<std::uint16_t>(x);
      rows[static_cast<std::size_t>(y * kScreenW + x)] = static_cast<std::uint16_t>(y);
    }
  }
  for (const Size s : kSizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    FrameScaler scaler;
    ASSERT_TRUE(scaler.setTarget(s.w, s.h, rgb565));
    const Letterbox& box = scaler.box();
    std::vector<std::uint16_t> shownColumn(static_cast<std::size_t>(s.w) * s.h);
    std::vector<std::uint16_t> shownRow(shownColumn.size());
    scaler.scale(columns.data(), kScreenW * 2, shownColumn.data(), s.w * 2);
    scaler.scale(rows.data(), kScreenW * 2, shownRow.data(), s.w * 2);
    int misses = 0;
    for (int y = 0; y < s.h && misses < 5; ++y) {
      for (int x = 0; x < s.w && misses < 5; ++x) {
        const FramePoint p = box.frameAt(x, y);
        const std::size_t i = static_cast<std::size_t>(y) * s.w + x;
        if (box.contains(x, y)) {
          if (p.x != shownColumn[i] || p.y != shownRow[i]) {
            ADD_FAILURE() << "(" << x << ", " << y << ") shows " << shownColumn[i] << ", "
                          << shownRow[i] << " but maps to " << p.x << ", " << p.y;
            ++misses;
          }
        } else if (p.x >= 0 && p.x < kScreenW && p.y >= 0 && p.y < kScreenH) {
          ADD_FAILURE() << "border pixel (" << x << ", " << y << ") maps onto the frame at " << p.x
                        << ", " << p.y;
          ++misses;
        }
      }
    }
  }
}

// The menu button's column 537 and the shadow row 449 below it, at the scales where pointer
// positions used to be truncated: the screen pixels showing them map to them.
TEST(Letterbox, ClicksLandOnWhatTheScreenPixelShows) {
  struct Case {
    Size out;
    int px, py;  // a screen pixel
    int fx, fy;  // the frame pixel under its centre
  };
  const Case cases[] = {
      // 800 x 600, 1.25: pixel 671 spans frame 536.8..537.6, its centre 537.2.
      {{800, 600}, 671, 561, 537, 449},
      // 1366 x 768, 1.6 at x 171: pixel 1030 spans 536.875..537.5.
      {{1366, 768}, 1030, 719, 537, 449},
      // 1920 x 1080, 2.25 at x 240: pixel 1448 spans 536.9..537.3.
      {{1920, 1080}, 1448, 1011, 537, 449},
      // Left of and above the frame: outside it.
      {{1920, 1080}, 239, 0, -1, 0},
      {{1280, 1024}, 0, 31, 0, -1},
      // Right of and below it.
      {{1920, 1080}, 1680, 1079, 640, 479},
      {{1280, 1024}, 1279, 992, 639, 480},
  };
  for (const Case& c : cases) {
    const FramePoint p = letterbox(c.out.w, c.out.h).frameAt(c.px, c.py);
    EXPECT_EQ(p.x, c.fx) << c.out.w << "x" << c.out.h << " at " << c.px << ", " << c.py;
    EXPECT_EQ(p.y, c.fy) << c.out.w << "x" << c.out.h << " at " << c.px << ", " << c.py;
  }
}

}  // namespace
}  // namespace pelk
