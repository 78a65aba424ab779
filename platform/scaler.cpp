#include "scaler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pelk {
namespace {

constexpr int kW = kScreenW;

}  // namespace

bool FrameScaler::setTarget(int outW, int outH, const PixelLayout& layout) {
  const auto channelOk = [](std::uint32_t mask) {
    return std::popcount(mask) >= 1 && std::popcount(mask) <= 8;
  };
  if (outW <= 0 || outH <= 0 || (layout.bytes != 2 && layout.bytes != 4) ||
      !channelOk(layout.rmask) || !channelOk(layout.gmask) || !channelOk(layout.bmask)) {
    box_ = Letterbox{};
    layout_ = PixelLayout{};
    return false;
  }
  box_ = letterbox(outW, outH);
  layout_ = layout;
  black_ = layout.amask;
  xrgb_ = layout == PixelLayout{4, 0xFF0000u, 0xFF00u, 0xFFu, 0};
  // The table depends on the layout alone: a new surface of the same layout (a resize) keeps it.
  if (lut_.empty() || !(layout == lutLayout_)) {
    // An 8-bit channel value in the bits of `mask`, keeping its top bits.
    const auto put = [](std::uint8_t v, std::uint32_t mask) {
      const int bits = std::popcount(mask);
      return (static_cast<std::uint32_t>(v) >> (8 - bits)) << std::countr_zero(mask);
    };
    lut_.resize(65536);
    for (std::uint32_t p = 0; p < 65536; ++p) {
      const Rgb888 c = widen565(static_cast<std::uint16_t>(p));
      lut_[p] =
          put(c.r, layout.rmask) | put(c.g, layout.gmask) | put(c.b, layout.bmask) | layout.amask;
    }
    lutLayout_ = layout;
  }
  // Output columns come in runs of one frame column each, left to right.
  runs_.assign(kW, 0);
  for (int i = 0; i < box_.w; ++i) ++runs_[static_cast<std::size_t>(box_.frameX(box_.x + i))];
  factor_ = 0;
  if (box_.w % kW == 0 &&
      std::all_of(runs_.begin(), runs_.end(), [&](std::uint16_t n) { return n == box_.w / kW; })) {
    factor_ = box_.w / kW;
  }
  rows_.resize(static_cast<std::size_t>(box_.h));
  for (int i = 0; i < box_.h; ++i) {
    rows_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(box_.frameY(box_.y + i));
  }
  return true;
}

namespace {

// RGB565 to XRGB8888, without a table (the loop vectorises).
inline std::uint32_t xrgb(std::uint16_t p) {
  const Rgb888 c = widen565(p);
  return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// One frame row of kW pixels to XRGB8888, each pixel kFactor (1 or 2) times.
template <int kFactor>
[[gnu::always_inline]] inline void xrgbRow(const std::uint16_t* __restrict src,
                                           std::uint32_t* __restrict d) {
  if constexpr (kFactor == 1) {
    for (int x = 0; x < kW; ++x) d[x] = xrgb(src[x]);
  } else {
    for (int x = 0; x < kW; ++x) d[2 * x] = d[2 * x + 1] = xrgb(src[x]);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The row built for any x86 processor and for one with AVX2, chosen by asking the processor
// once. (The choice is made here rather than by the loader, as not every system's executables
// have GNU indirect functions: Windows' do not.)
template <int kFactor>
void xrgbRowAny(const std::uint16_t* __restrict src, std::uint32_t* __restrict d) {
  xrgbRow<kFactor>(src, d);
}
template <int kFactor>
[[gnu::target("avx2")]] void xrgbRowAvx2(const std::uint16_t* __restrict src,
                                         std::uint32_t* __restrict d) {
  xrgbRow<kFactor>(src, d);
}

bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

template <int kFactor>
void xrgbRowFor(const std::uint16_t* __restrict src, std::uint32_t* __restrict d) {
  if (hasAvx2()) {
    xrgbRowAvx2<kFactor>(src, d);
  } else {
    xrgbRowAny<kFactor>(src, d);
  }
}
#else
// Elsewhere (WebAssembly, ARM) one build of the row serves every processor.
template <int kFactor>
void xrgbRowFor(const std::uint16_t* __restrict src, std::uint32_t* __restrict d) {
  xrgbRow<kFactor>(src, d);
}
#endif

}  // namespace

template <typename Pixel>
OutputRect FrameScaler::scaleAs(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                                int firstRow, int endRow) {
  auto* base = static_cast<unsigned char*>(out) + static_cast<std::ptrdiff_t>(box_.y) * outPitch +
               static_cast<std::ptrdiff_t>(box_.x) * static_cast<std::ptrdiff_t>(sizeof(Pixel));
  const std::size_t rowBytes = static_cast<std::size_t>(box_.w) * sizeof(Pixel);
  const std::uint32_t* lut = lut_.data();
  const std::uint16_t* runs = runs_.data();
  const int factor = factor_;
  int shown = -1;  // the frame row the previous output row shows
  const unsigned char* previous = nullptr;
  OutputRect written{box_.x, box_.y, box_.w, 0};
  for (int oy = 0; oy < box_.h; ++oy) {
    unsigned char* dst = base + static_cast<std::ptrdiff_t>(oy) * outPitch;
    const int fy = rows_[static_cast<std::size_t>(oy)];
    if (fy < firstRow) continue;
    if (fy >= endRow) break;
    if (written.h == 0) written.y = box_.y + oy;
    ++written.h;
    if (fy == shown) {
      std::memcpy(dst, previous, rowBytes);  // a repeated row
    } else {
      const auto* src =
          reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const unsigned char*>(frame) +
                                                 static_cast<std::ptrdiff_t>(fy) * framePitch);
      auto* d = reinterpret_cast<Pixel*>(dst);
      bool done = false;  // by a row converter for 32-bit XRGB
      if constexpr (sizeof(Pixel) == 4) {
        if (xrgb_ && factor == 1) {
          xrgbRowFor<1>(src, d);
          done = true;
        } else if (xrgb_ && factor == 2) {
          xrgbRowFor<2>(src, d);
          done = true;
        }
      }
      if (!done) switch (factor) {  // whole factors: each frame pixel written `factor` times
          case 1:
            for (int x = 0; x < kW; ++x) d[x] = static_cast<Pixel>(lut[src[x]]);
            break;
          case 2:
            for (int x = 0; x < kW; ++x) d[2 * x] = d[2 * x + 1] = static_cast<Pixel>(lut[src[x]]);
            break;
          case 3:
            for (int x = 0; x < kW; ++x) {
              d[3 * x] = d[3 * x + 1] = d[3 * x + 2] = static_cast<Pixel>(lut[src[x]]);
            }
            break;
          default:  // any other scale: each frame pixel covers its run of output pixels
            for (int x = 0; x < kW; ++x) {
              const Pixel v = static_cast<Pixel>(lut[src[x]]);
              for (int n = runs[x]; n > 0; --n) *d++ = v;
            }
            break;
        }
      shown = fy;
    }
    previous = dst;
  }
  return written;
}

OutputRect FrameScaler::scale(const std::uint16_t* frame, int framePitch, void* out, int outPitch,
                              int firstRow, int endRow) {
  if (layout_.bytes == 4)
    return scaleAs<std::uint32_t>(frame, framePitch, out, outPitch, firstRow, endRow);
  if (layout_.bytes == 2)
    return scaleAs<std::uint16_t>(frame, framePitch, out, outPitch, firstRow, endRow);
  return OutputRect{};
}

void FrameScaler::paintBorders(void* out, int outPitch) const {
  if (layout_.bytes == 0) return;
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      auto* row = static_cast<unsigned char*>(out) + static_cast<std::ptrdiff_t>(y) * outPitch;
      for (int x = x0; x < x1; ++x) {
        if (layout_.bytes == 4) {
          std::memcpy(row + 4 * x, &black_, 4);
        } else {
          const auto v = static_cast<std::uint16_t>(black_);
          std::memcpy(row + 2 * x, &v, 2);
        }
      }
    }
  };
  const Letterbox& b = box_;
  fill(0, 0, b.outW, b.y);                  // above
  fill(0, b.y + b.h, b.outW, b.outH);       // below
  fill(0, b.y, b.x, b.y + b.h);             // left
  fill(b.x + b.w, b.y, b.outW, b.y + b.h);  // right
}

}  // namespace pelk
