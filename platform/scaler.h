#pragma once
// Scales kScreenW x kScreenH RGB565 frames nearest-neighbour into the letterbox of an output of
// 2 or 4 bytes a pixel: each frame pixel is converted through a lookup table once and written
// over its run of output columns (a fixed count for whole factors), and a row shown again is
// copied whole. No division per pixel. Each output pixel shows the frame pixel under its centre
// (Letterbox::frameAt), so what the pointer hits is what the pixel shows.
#include <cstdint>
#include <vector>

#include "picture.h"

namespace pelk {

// An output's pixel format: bytes a pixel and the bits of each channel (alpha set opaque).
struct PixelLayout {
  int bytes = 0;
  std::uint32_t rmask = 0, gmask = 0, bmask = 0, amask = 0;
  bool operator==(const PixelLayout&) const = default;
};

// A rectangle of output pixels.
struct OutputRect {
  int x = 0, y = 0, w = 0, h = 0;
};

class FrameScaler {
 public:
  // False for an output of other than 2 or 4 bytes a pixel, a channel without bits, or an empty
  // output.
  bool setTarget(int outW, int outH, const PixelLayout& layout);
  const Letterbox& box() const { return box_; }
  // Writes the frame's rows [firstRow, endRow) into the letterbox of `out` (rows `outPitch`
  // bytes apart); the borders and the other rows are left alone. Returns the output rows
  // written, as a rectangle of the letterbox's width.
  OutputRect scale(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                   int firstRow = 0, int endRow = kScreenH);
  // Paints everything outside the letterbox black.
  void paintBorders(void* out, int outPitch) const;

 private:
  template <typename Pixel>
  OutputRect scaleAs(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                     int firstRow, int endRow);

  Letterbox box_;
  PixelLayout layout_;
  std::uint32_t black_ = 0;
  std::vector<std::uint32_t> lut_;   // RGB565 value -> output pixel
  PixelLayout lutLayout_;            // the layout lut_ was made for
  std::vector<std::uint16_t> runs_;  // output columns showing each frame column
  int factor_ = 0;                   // the whole factor of the scale, or 0
  bool xrgb_ = false;                // the output is XRGB8888: converted without the table
  std::vector<std::uint16_t> rows_;  // frame row of each output row of the box
};

// RGB565 widened to 8 bits a channel by bit replication: 0x1F -> 0xFF, 0x10 -> 0x84.
struct Rgb888 {
  std::uint8_t r, g, b;
};
constexpr Rgb888 widen565(std::uint16_t p) {
  const unsigned r = (p >> 11) & 31u, g = (p >> 5) & 63u, b = p & 31u;
  return {static_cast<std::uint8_t>((r << 3) | (r >> 2)),
          static_cast<std::uint8_t>((g << 2) | (g >> 4)),
          static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

}  // namespace pelk
