#pragma once
// Which rows of the game's frame must be drawn and shown again by a presenter that draws frames
// into a few buffers the window system holds in turn (the Wayland shared-memory presenter).
// Rows are told apart by a hash of each frame row. Each buffer remembers the frame it holds,
// so one several frames old gets only the rows that changed since then drawn again; the window
// remembers the frame it shows, so only the rows that changed since the last commit are
// damaged. No SDL, no window system: the presenter does the drawing and the committing.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/picture.h"

namespace pelk {

// A hash of each row of a frame.
using RowHashes = std::array<std::uint64_t, kScreenH>;

// The hashes of the rows of a kScreenW x kScreenH RGB565 frame, rows `pitch` bytes apart.
RowHashes hashRows(const std::uint16_t* pixels, int pitch);

// Frame rows (or output rows) [first, end).
struct RowRun {
  int first = 0, end = 0;
  bool operator==(const RowRun&) const = default;
};

// Runs closer than this many rows are joined into one.
constexpr int kJoinedGap = 4;
// A commit damages at most this many runs of rows (the closest ones joined first).
constexpr std::size_t kMaxRuns = 8;

// The runs of rows where `now` and `before` differ, top to bottom: runs fewer than kJoinedGap
// rows apart joined, and at most kMaxRuns of them. Empty when the two are the same.
std::vector<RowRun> changedRuns(const RowHashes& now, const RowHashes& before);

// The output rows of `box` that show the frame rows `rows`, by the rule the scaler draws them
// with (Letterbox::frameY): [first, end) in output rows, empty (first == end) where no output
// row shows any of them.
RowRun outputRows(const Letterbox& box, RowRun rows);

// The buffers of one window size, and what each holds.
class BufferRows {
 public:
  // At most `maxBuffers` buffers (at least one).
  explicit BufferRows(int maxBuffers);

  // What to do with the next frame.
  struct Step {
    enum class Kind {
      kNothing,  // the window shows this frame already
      kDrop,     // every buffer is held by the window system and no more may be made
      kDraw,     // draw `draw` into `buffer`, damage `damage` (or all), commit it
    };
    Kind kind = Kind::kNothing;
    int buffer = -1;
    bool fresh = false;          // a buffer to make first (its pixels all black)
    std::vector<RowRun> draw;    // frame rows to draw into the buffer
    std::vector<RowRun> damage;  // frame rows the window must show anew, when not `whole`
    bool whole = false;          // the whole window must be shown anew
  };

  // Plans the frame with these row hashes. A kDraw step counts as done: the buffer is then held
  // by the window system until released(), holds this frame, and the window shows it.
  Step next(const RowHashes& frame);
  // The window system gave the buffer back.
  void released(int buffer);
  // The window no longer shows what was last committed (it was unmapped, or its size changed):
  // the next frame is shown whole.
  void forgetShown() { shownValid_ = false; }
  int count() const { return static_cast<int>(buffers_.size()); }
  int busy() const;

 private:
  struct Held {
    RowHashes rows{};
    bool valid = false;        // `rows` describes its pixels
    bool busy = false;         // committed and not yet released
    std::uint64_t serial = 0;  // of the frame it holds: the highest is the newest
  };
  std::vector<Held> buffers_;
  int max_;
  RowHashes shown_{};
  bool shownValid_ = false;
  std::uint64_t serial_ = 0;
};

}  // namespace pelk
