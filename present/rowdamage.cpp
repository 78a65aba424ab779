#include "present/rowdamage.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cstddef>

namespace pelk {

RowHashes hashRows(const std::uint16_t* pixels, int pitch) {
  RowHashes hashes{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
  for (std::size_t y = 0; y < hashes.size(); ++y) {
    hashes[y] = XXH3_64bits(bytes + static_cast<std::ptrdiff_t>(y) * pitch, kScreenW * 2);
  }
  return hashes;
}

std::vector<RowRun> changedRuns(const RowHashes& now, const RowHashes& before) {
  std::vector<RowRun> runs;
  const auto differs = [&](int y) {
    return now[static_cast<std::size_t>(y)] != before[static_cast<std::size_t>(y)];
  };
  for (int y = 0; y < kScreenH;) {
    if (!differs(y)) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < kScreenH && differs(end)) ++end;
    if (!runs.empty() && y - runs.back().end < kJoinedGap) {
      runs.back().end = end;
    } else {
      runs.push_back({y, end});
    }
    y = end;
  }
  // Too many: the two runs with the narrowest gap between them become one, until few enough.
  while (runs.size() > kMaxRuns) {
    std::size_t best = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].first - runs[i].end < runs[best + 1].first - runs[best].end) best = i;
    }
    runs[best].end = runs[best + 1].end;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
  return runs;
}

RowRun outputRows(const Letterbox& box, RowRun rows) {
  if (box.w <= 0 || box.h <= 0 || rows.first >= rows.end) return {};
  // The first output row of the box showing frame row `f` or one below it (the box's end when
  // none does): the frame row of the output rows grows down the box.
  const auto firstShowing = [&](int f) {
    int lo = box.y, hi = box.y + box.h;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (box.frameY(mid) >= f) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  return {firstShowing(rows.first), firstShowing(rows.end)};
}

BufferRows::BufferRows(int maxBuffers) : max_(std::max(maxBuffers, 1)) {}

int BufferRows::busy() const {
  return static_cast<int>(
      std::count_if(buffers_.begin(), buffers_.end(), [](const Held& b) { return b.busy; }));
}

BufferRows::Step BufferRows::next(const RowHashes& frame) {
  Step step;
  if (shownValid_) {
    step.damage = changedRuns(frame, shown_);
    if (step.damage.empty()) return step;  // kNothing
  } else {
    step.whole = true;
  }
  // The free buffer holding the newest frame has the fewest rows to draw again.
  int chosen = -1;
  for (int i = 0; i < count(); ++i) {
    const Held& b = buffers_[static_cast<std::size_t>(i)];
    if (!b.busy && (chosen < 0 || b.serial > buffers_[static_cast<std::size_t>(chosen)].serial)) {
      chosen = i;
    }
  }
  if (chosen < 0) {
    if (count() >= max_) {
      step.kind = Step::Kind::kDrop;
      step.damage.clear();
      step.whole = false;
      return step;
    }
    buffers_.emplace_back();
    chosen = count() - 1;
    step.fresh = true;
  }
  Held& b = buffers_[static_cast<std::size_t>(chosen)];
  step.kind = Step::Kind::kDraw;
  step.buffer = chosen;
  step.draw = b.valid ? changedRuns(frame, b.rows) : std::vector<RowRun>{{0, kScreenH}};
  b.rows = frame;
  b.valid = true;
  b.busy = true;
  b.serial = ++serial_;
  shown_ = frame;
  shownValid_ = true;
  return step;
}

void BufferRows::released(int buffer) {
  if (buffer >= 0 && buffer < count()) buffers_[static_cast<std::size_t>(buffer)].busy = false;
}

}  // namespace pelk
