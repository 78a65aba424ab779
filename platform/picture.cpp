#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pelk {
namespace {

// The frame coordinate under the centre of output pixel `p`, for a box starting at `origin` and
// `size` output pixels long that shows `frame` frame pixels. Inside the box it is one of them;
// before and after it, outside them.
int under(int p, int origin, int size, float scale, int frame) {
  const std::int64_t from = static_cast<std::int64_t>(p) - origin;  // no overflow for any ints
  const double at = std::floor((static_cast<double>(from) + 0.5) / static_cast<double>(scale));
  const int v = static_cast<int>(std::clamp(at, -1e9, 1e9));  // defined for every input
  if (from < 0) return std::min(v, -1);
  if (from >= size) return std::max(v, frame);
  return std::clamp(v, 0, frame - 1);
}

}  // namespace

Letterbox letterbox(int outW, int outH) {
  constexpr int kW = kScreenW, kH = kScreenH;
  Letterbox b;
  b.outW = std::max(outW, 0);
  b.outH = std::max(outH, 0);
  if (b.outW == 0 || b.outH == 0) return b;
  const float want = static_cast<float>(kW) / kH;
  const float real = static_cast<float>(b.outW) / static_cast<float>(b.outH);
  if (std::fabs(want - real) < 0.0001f) {
    b.scale = static_cast<float>(b.outW) / kW;
    b.w = b.outW;
    b.h = b.outH;
  } else if (want > real) {  // wider than the output: bars above and below
    b.scale = static_cast<float>(b.outW) / kW;
    b.w = b.outW;
    b.h = static_cast<int>(std::floor(kH * b.scale));
    b.y = (b.outH - b.h) / 2;
  } else {  // narrower: bars left and right
    b.scale = static_cast<float>(b.outH) / kH;
    b.h = b.outH;
    b.w = static_cast<int>(std::floor(kW * b.scale));
    b.x = (b.outW - b.w) / 2;
  }
  return b;
}

bool Letterbox::contains(int px, int py) const {
  return w > 0 && h > 0 && px >= x && px - x < w && py >= y && py - y < h;
}

FramePoint Letterbox::frameAt(int px, int py) const {
  if (w <= 0 || h <= 0) return {px, py};
  return {under(px, x, w, scale, kScreenW), under(py, y, h, scale, kScreenH)};
}

}  // namespace pelk
