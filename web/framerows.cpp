/*
 * Compares each row with the copy in last_, refreshes the copy where they differ, and gathers
 * changed rows into spans.
 */
#include "framerows.h"

#include <cstddef>
#include <cstring>

namespace pelk {

std::vector<RowSpan> FrameRows::changed(const std::uint16_t* pixels, int pitch) {
  constexpr std::size_t kRowBytes = kScreenW * sizeof(std::uint16_t);
  std::vector<RowSpan> spans;
  const auto* src = reinterpret_cast<const unsigned char*>(pixels);
  for (int y = 0; y < kScreenH; ++y, src += pitch) {
    std::uint16_t* kept = last_.data() + static_cast<std::ptrdiff_t>(y) * kScreenW;
    if (held_ && std::memcmp(kept, src, kRowBytes) == 0) continue;
    std::memcpy(kept, src, kRowBytes);
    // After row 10, end is 11: row 14 joins (3 < 4), row 15 starts a new span.
    if (!spans.empty() && y - spans.back().end < kJoinedRows) {
      spans.back().end = y + 1;
    } else {
      spans.push_back({y, y + 1});
    }
  }
  held_ = true;
  return spans;
}

}  // namespace pelk
