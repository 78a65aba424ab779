#pragma once
// Where the game's kScreenW x kScreenH frame lands on an output (a screen, a window) of
// outW x outH pixels, and which frame pixel each output pixel shows. The presenters draw the
// frame here, the event pump maps the pointer here, and the cursor shows over the borders by
// it: one rectangle for all of them.
#include "system.h"

namespace pelk {

struct FramePoint {
  int x = 0, y = 0;
};

// The largest rectangle of the frame's aspect on the output, centred: x, y, w, h, with `scale`
// output pixels a frame pixel (SDL's logical-size rule). Each output pixel of it shows the frame
// pixel under its centre.
struct Letterbox {
  int outW = 0, outH = 0;
  int x = 0, y = 0, w = 0, h = 0;  // the frame's rectangle on the output
  float scale = 1;                 // output pixels per frame pixel

  // Whether the output pixel (px, py) shows the frame rather than a border.
  bool contains(int px, int py) const;
  // The frame pixel that the output pixel (px, py) shows: the one under its centre. Over the
  // borders it lies outside 0..kScreenW-1 x 0..kScreenH-1 (below 0 left of and above the frame,
  // at least kScreenW or kScreenH right of and below it).
  FramePoint frameAt(int px, int py) const;
  // The frame column (row) that output column `px` (row `py`) shows, by the same rule.
  int frameX(int px) const { return frameAt(px, y).x; }
  int frameY(int py) const { return frameAt(x, py).y; }
};

Letterbox letterbox(int outW, int outH);

}  // namespace pelk
