// What the shared-memory presenter draws and damages: runs of changed rows, the output rows that
// show them at whole and fractional scales (exactly the rows the scaler writes), and which
// buffer each frame goes into and which of its rows are drawn again.
#include "present/rowdamage.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "platform/scaler.h"
#include "tests/lib/screens.h"

namespace pelk {
namespace {

using Kind = BufferRows::Step::Kind;

// A frame whose rows all hash to 1, but for `changed`, which hash to `value`.
RowHashes frameWith(std::initializer_list<int> changed = {}, std::uint64_t value = 2) {
  RowHashes rows;
  rows.fill(1);
  for (const int y : changed) rows[static_cast<std::size_t>(y)] = value;
  return rows;
}

RowHashes rowsFromTo(int first, int end, std::uint64_t value) {
  RowHashes rows = frameWith();
  for (int y = first; y < end; ++y) rows[static_cast<std::size_t>(y)] = value;
  return rows;
}

TEST(ChangedRuns, JoinsCloseRunsAndKeepsAtMostEight) {
  const struct {
    const char* what;
    std::vector<int> changed;
    std::vector<RowRun> want;
  } cases[] = {
      {"nothing changed", {}, {}},
      {"one row", {5}, {{5, 6}}},
      {"the first and the last row", {0, 479}, {{0, 1}, {479, 480}}},
      {"three rows apart: joined", {10, 14}, {{10, 15}}},
      {"four rows apart: two runs", {10, 15}, {{10, 11}, {15, 16}}},
      {"adjacent rows: one run", {7, 8, 9}, {{7, 10}}},
      // Ten runs: the gap of 5 rows (50-56) goes first, then the first gap of 9 (200-210).
      {"ten runs: the narrowest gaps joined",
       {0, 50, 56, 200, 210, 300, 310, 320, 400, 470},
       {{0, 1}, {50, 57}, {200, 211}, {300, 301}, {310, 311}, {320, 321}, {400, 401}, {470, 471}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RowHashes now = frameWith();
    for (const int y : c.changed) now[static_cast<std::size_t>(y)] = 9;
    EXPECT_EQ(changedRuns(now, frameWith()), c.want);
  }
  RowHashes every = frameWith();
  every.fill(3);
  EXPECT_EQ(changedRuns(every, frameWith()), (std::vector<RowRun>{{0, 480}}));
}

TEST(OutputRows, TheRowsShowingFrameRowsAtScalesTwoFourAndOnePointSix) {
  const struct {
    int w, h;
    RowRun frame, want;
  } cases[] = {
      {1280, 960, {0, 1}, {0, 2}},          {1280, 960, {10, 20}, {20, 40}},
      {1280, 960, {479, 480}, {958, 960}},  {1280, 1024, {0, 1}, {32, 34}},
      {1280, 1024, {479, 480}, {990, 992}},  // bars of 32 rows above and below
      {1024, 768, {0, 1}, {0, 2}},           // 1.6: output rows 0 and 1 show frame row 0,
      {1024, 768, {1, 2}, {2, 3}},           // row 2 alone shows frame row 1,
      {1024, 768, {2, 3}, {3, 5}},           // rows 3 and 4 show frame row 2
      {1024, 768, {479, 480}, {766, 768}},  {1024, 768, {100, 105}, {160, 168}},
      {2560, 1920, {5, 7}, {20, 28}},       {2560, 2048, {0, 480}, {64, 1984}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.w << "x" << c.h << " rows " << c.frame.first << ".." << c.frame.end);
    EXPECT_EQ(outputRows(letterbox(c.w, c.h), c.frame), c.want);
  }
  const RowRun none = outputRows(letterbox(1280, 960), {5, 5});
  EXPECT_EQ(none.first, none.end);
  EXPECT_EQ(outputRows(Letterbox{}, {0, 480}).end, 0);
}

// At every test size, the damage of any run of frame rows is exactly what the scaler writes for
// that run, and the runs of single rows tile the box from top to bottom.
TEST(OutputRows, AreTheRowsTheScalerWrites) {
  std::vector<std::uint16_t> frame(640 * 480, 0x1234);
  const PixelLayout xrgb{4, 0xFF0000u, 0xFF00u, 0xFFu, 0};
  for (const testing::Size s : testing::kScreenSizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    FrameScaler scaler;
    ASSERT_TRUE(scaler.setTarget(s.w, s.h, xrgb));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(s.w) * s.h);
    const Letterbox& box = scaler.box();
    const RowRun runs[] = {{0, 1}, {0, 480}, {1, 2}, {17, 23}, {239, 241}, {478, 480}, {479, 480}};
    for (const RowRun r : runs) {
      const OutputRect written =
          scaler.scale(frame.data(), 640 * 2, out.data(), s.w * 4, r.first, r.end);
      const RowRun damaged = outputRows(box, r);
      EXPECT_EQ(damaged.first, written.h > 0 ? written.y : damaged.end) << r.first << ".." << r.end;
      EXPECT_EQ(damaged.end - damaged.first, written.h) << r.first << ".." << r.end;
    }
    int next = box.y;
    for (int f = 0; f < kScreenH; ++f) {
      const RowRun one = outputRows(box, {f, f + 1});
      ASSERT_EQ(one.first, next) << "frame row " << f;
      next = one.end;
    }
    EXPECT_EQ(next, box.y + box.h);
  }
}

TEST(BufferRows, DrawsIntoAFreeBufferOnlyTheRowsItLacks) {
  BufferRows rows(3);
  const RowHashes a = frameWith(), b = frameWith({10, 11, 12}), c = frameWith({10, 11, 12, 100});

  BufferRows::Step s = rows.next(a);  // the first frame: a new buffer, drawn and shown whole
  EXPECT_EQ(s.kind, Kind::kDraw);
  EXPECT_EQ(s.buffer, 0);
  EXPECT_TRUE(s.fresh);
  EXPECT_TRUE(s.whole);
  EXPECT_EQ(s.draw, (std::vector<RowRun>{{0, 480}}));

  EXPECT_EQ(rows.next(a).kind, Kind::kNothing);  // shown already: no commit

  s = rows.next(b);  // buffer 0 is the compositor's: a second one, drawn whole
  EXPECT_EQ(s.kind, Kind::kDraw);
  EXPECT_EQ(s.buffer, 1);
  EXPECT_TRUE(s.fresh);
  EXPECT_FALSE(s.whole);
  EXPECT_EQ(s.draw, (std::vector<RowRun>{{0, 480}}));
  EXPECT_EQ(s.damage, (std::vector<RowRun>{{10, 13}}));

  rows.released(0);
  s = rows.next(c);  // buffer 0 again: it holds frame a, so b's rows and c's are drawn
  EXPECT_EQ(s.buffer, 0);
  EXPECT_FALSE(s.fresh);
  EXPECT_EQ(s.draw, (std::vector<RowRun>{{10, 13}, {100, 101}}));
  EXPECT_EQ(s.damage, (std::vector<RowRun>{{100, 101}}));  // the window shows b
  EXPECT_EQ(rows.count(), 2);
  EXPECT_EQ(rows.busy(), 2);
}

TEST(BufferRows, TakesTheFreeBufferHoldingTheNewestFrame) {
  BufferRows rows(3);
  rows.next(rowsFromTo(0, 0, 0));
  rows.next(rowsFromTo(0, 50, 2));
  rows.next(rowsFromTo(0, 100, 3));
  for (int i = 0; i < 3; ++i) rows.released(i);
  // Buffer 2 holds the newest frame, which differs from this one in row 120 alone; the others
  // lack rows 0..99 too.
  RowHashes frame = rowsFromTo(0, 100, 3);
  frame[120] = 5;
  const BufferRows::Step s = rows.next(frame);
  EXPECT_EQ(s.buffer, 2);
  EXPECT_EQ(s.draw, (std::vector<RowRun>{{120, 121}}));
  EXPECT_EQ(s.damage, (std::vector<RowRun>{{120, 121}}));
}

TEST(BufferRows, DropsFramesWhileEveryBufferIsHeld) {
  BufferRows rows(2);
  rows.next(frameWith());
  rows.next(frameWith({1}));
  const BufferRows::Step dropped = rows.next(frameWith({1, 200}));
  EXPECT_EQ(dropped.kind, Kind::kDrop);
  EXPECT_EQ(rows.count(), 2);
  rows.released(0);
  // The window still shows the second frame: the next one is damaged against it, not against
  // the dropped one.
  const BufferRows::Step s = rows.next(frameWith({1, 300}));
  EXPECT_EQ(s.kind, Kind::kDraw);
  EXPECT_EQ(s.buffer, 0);
  EXPECT_EQ(s.damage, (std::vector<RowRun>{{300, 301}}));
  EXPECT_EQ(s.draw, (std::vector<RowRun>{{1, 2}, {300, 301}}));
  rows.released(-1);  // numbers of no buffer are ignored
  rows.released(7);
  EXPECT_EQ(rows.busy(), 2);
}

TEST(BufferRows, AWindowThatLostItsPictureIsShownWholeFromWhatTheBufferHolds) {
  BufferRows rows(3);
  rows.next(frameWith());
  rows.released(0);
  rows.forgetShown();  // SDL took the buffer off, or the window was remapped
  BufferRows::Step s = rows.next(frameWith());
  EXPECT_EQ(s.kind, Kind::kDraw);  // the same frame, committed again
  EXPECT_TRUE(s.whole);
  EXPECT_TRUE(s.draw.empty());  // buffer 0 holds it already
  // Back to a frame an older buffer holds: nothing to draw, its rows damaged.
  s = rows.next(frameWith({40, 41}));
  EXPECT_EQ(s.buffer, 1);
  rows.released(0);
  s = rows.next(frameWith());
  EXPECT_EQ(s.buffer, 0);
  EXPECT_TRUE(s.draw.empty());
  EXPECT_EQ(s.damage, (std::vector<RowRun>{{40, 42}}));
}

}  // namespace
}  // namespace pelk
