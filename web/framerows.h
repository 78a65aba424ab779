#pragma once
// Which rows of the game's frame the canvas must be given again: the canvas keeps what it was
// last given, so a pass sends only the rows that changed since then (often a few: the cursor
// square's pulse, the gauges), and nothing at all when the frame did not change.
#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace pelk {

// Frame rows [first, end).
struct RowSpan {
  int first = 0, end = 0;
  bool operator==(const RowSpan&) const = default;
};

// Changed rows closer than this are sent as one span (one call into the page each).
constexpr int kJoinedRows = 4;

class FrameRows {
 public:
  // The spans of the kScreenW x kScreenH RGB565 frame at `pixels` (rows `pitch` bytes apart)
  // that differ from the last frame given, top to bottom; the whole frame the first time and
  // after forget(). The frame is then taken as the one the canvas holds.
  std::vector<RowSpan> changed(const std::uint16_t* pixels, int pitch);
  // The canvas no longer holds the last frame (its context is new): the next one goes whole.
  void forget() { held_ = false; }

 private:
  std::vector<std::uint16_t> last_ = std::vector<std::uint16_t>(kScreenW * kScreenH);
  bool held_ = false;
};

}  // namespace pelk
