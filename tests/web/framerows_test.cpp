#include "web/framerows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pelk {
namespace {

// A frame with rows wider than the picture (the padding is no part of it).
constexpr int kPitchPixels = kScreenW + 8;
using Frame = std::vector<std::uint16_t>;

Frame frame() {
  Frame f(static_cast<std::size_t>(kPitchPixels) * kScreenH);
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<std::uint16_t>(i * 2654435761u);
  return f;
}
std::uint16_t& at(Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y) * kPitchPixels + static_cast<std::size_t>(x)];
}
std::vector<RowSpan> changed(FrameRows& rows, const Frame& f) {
  return rows.changed(f.data(), kPitchPixels * 2);
}

const std::vector<RowSpan> kWhole = {{0, kScreenH}};

TEST(FrameRows, TheFirstFrameWholeThenNothingForTheSame) {
  FrameRows rows;
  Frame f = frame();
  EXPECT_EQ(changed(rows, f), kWhole);
  EXPECT_EQ(changed(rows, f), std::vector<RowSpan>{});
  rows.forget();
  EXPECT_EQ(changed(rows, f), kWhole);
}

TEST(FrameRows, TheRowsThatDifferFromTheLastFrameGiven) {
  const struct {
    std::initializer_list<int> rows;  // a pixel changed in each of these rows
    std::vector<RowSpan> want;
  } cases[] = {
      {{0}, {{0, 1}}},
      {{kScreenH - 1}, {{kScreenH - 1, kScreenH}}},
      {{10, 11, 12}, {{10, 13}}},
      {{10, 14}, {{10, 15}}},  // three rows apart: one span
      {{10, 15}, {{10, 11}, {15, 16}}},
      {{0, 200, 201, 479}, {{0, 1}, {200, 202}, {479, 480}}},
  };
  for (const auto& c : cases) {
    FrameRows rows;
    Frame f = frame();
    changed(rows, f);
    for (int y : c.rows) at(f, static_cast<int>(static_cast<unsigned>(y) * 7 % kScreenW), y) ^= 1;
    EXPECT_EQ(changed(rows, f), c.want) << "first changed row " << *c.rows.begin();
    EXPECT_EQ(changed(rows, f), std::vector<RowSpan>{});
  }
}

TEST(FrameRows, ARowChangedBackIsSentAgainAndThePaddingIsNoPartOfIt) {
  FrameRows rows;
  Frame f = frame();
  changed(rows, f);
  at(f, kScreenW - 1, 5) ^= 0x8000;
  EXPECT_EQ(changed(rows, f), (std::vector<RowSpan>{{5, 6}}));
  at(f, kScreenW - 1, 5) ^= 0x8000;  // as the canvas showed it two frames ago
  EXPECT_EQ(changed(rows, f), (std::vector<RowSpan>{{5, 6}}));
  for (int y = 0; y < kScreenH; ++y) at(f, kScreenW, y) ^= 1;  // the first pixel past the row
  EXPECT_EQ(changed(rows, f), std::vector<RowSpan>{});
}

}  // namespace
}  // namespace pelk
