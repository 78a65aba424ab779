#include "bmpfile.h"

#include <algorithm>
#include <array>
#include <span>

#include "bmpheader.h"
#include "picturefile.h"

namespace pelk {
namespace {

std::string readError(const PictureFile& file) {
  return file.fault().empty() ? "파일이 읽는 도중에 줄었습니다"
                              : "읽는 중 오류가 났습니다 (" + file.fault() + ")";
}

// The file's bytes one at a time, read in blocks.
class Stream {
 public:
  Stream(PictureFile& file, std::uint64_t from) : file_(file), pos_(from), end_(file.size()) {}
  // False at the end of the file, or on a read error (failed() then says so).
  bool next(std::uint8_t& b) {
    if (at_ == got_ && !fill()) return false;
    b = block_[at_++];
    return true;
  }
  bool failed() const { return failed_; }

 private:
  bool fill() {
    if (pos_ >= end_) return false;
    got_ = static_cast<std::size_t>(std::min<std::uint64_t>(block_.size(), end_ - pos_));
    at_ = 0;
    if (!file_.readAt(pos_, std::span(block_.data(), got_))) {
      failed_ = true;
      got_ = 0;
      return false;
    }
    pos_ += got_;
    return true;
  }
  PictureFile& file_;
  std::uint64_t pos_, end_;
  std::vector<std::uint8_t> block_ = std::vector<std::uint8_t>(64 * 1024);
  std::size_t at_ = 0, got_ = 0;
  bool failed_ = false;
};

// The colour table as 0xRRGGBB, the entries a pixel may name.
struct Palette {
  std::array<std::uint32_t, 256> rgb{};
  std::uint32_t colours = 0;
};

std::string outsidePalette(unsigned index, std::uint32_t colours) {
  return "팔레트에 없는 색이 있습니다 (" + std::to_string(index) + "번, 팔레트는 " +
         std::to_string(colours) + "색)";
}

std::string corruptRle(const char* what) {
  return std::string("RLE 압축 자료가 손상되었습니다 (") + what + ")";
}

// Decodes a run-length stream of a w x h picture into the used part `out` (its top row first);
// "" when the stream is sound, the fault otherwise. Rows are counted from the bottom, as they are
// stored.
std::string decodeRle(Stream& in, bool four, std::int64_t w, std::int64_t h, const Palette& pal,
                      BmpPicture& out) {
  const std::int64_t firstKept = h - out.h;
  std::int64_t x = 0, y = 0;
  // n pixels from (x, y); pixel(i) gives the i-th one's palette index.
  const auto run = [&](std::int64_t n, const auto& pixel) -> std::string {
    if (y >= h) return corruptRle("그림 끝을 넘는 픽셀");
    if (x + n > w) return corruptRle("줄 끝을 넘는 픽셀");
    if (y >= firstKept) {
      std::uint32_t* row =
          out.pixels.data() + static_cast<std::size_t>(h - 1 - y) * static_cast<std::size_t>(out.w);
      for (std::int64_t i = 0; i < n && x + i < out.w; ++i) {
        const std::uint8_t index = pixel(i);
        if (index >= pal.colours) return outsidePalette(index, pal.colours);
        row[x + i] = pal.rgb[index];
      }
    }
    x += n;
    return {};
  };
  const auto nibble = [](std::uint8_t b, std::int64_t i) {
    return static_cast<std::uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F);
  };
  const auto cut = [] { return corruptRle("끝 표시 전에 파일이 끝남"); };
  std::uint8_t stored[255];
  for (;;) {
    std::uint8_t n = 0, v = 0;
    if (!in.next(n) || !in.next(v)) return cut();
    std::string fault;
    if (n != 0) {  // n pixels of one index (RLE4: two indices by turns)
      fault = run(n, [&](std::int64_t i) { return four ? nibble(v, i) : v; });
    } else if (v == 0) {  // end of the row
      x = 0;
      if (++y > h) fault = corruptRle("그림 끝을 넘는 줄 바꿈");
    } else if (v == 1) {  // end of the picture
      return {};
    } else if (v == 2) {  // a move right and up
      std::uint8_t dx = 0, dy = 0;
      if (!in.next(dx) || !in.next(dy)) return cut();
      x += dx;
      y += dy;
      if (x > w || y > h) fault = corruptRle("그림 밖으로 가는 이동");
    } else {  // v pixels stored as they are, padded to a 16-bit boundary
      const int bytes = four ? (v + 1) / 2 : v;
      for (int i = 0; i < bytes; ++i) {
        if (!in.next(stored[i])) return cut();
      }
      std::uint8_t pad = 0;
      if (bytes % 2 == 1 && !in.next(pad)) return cut();
      fault = run(v, [&](std::int64_t i) {
        return four ? nibble(stored[i / 2], i) : stored[static_cast<std::size_t>(i)];
      });
    }
    if (!fault.empty()) return fault;
  }
}

// Decodes one stored row's used part into `to`; "" or the fault of the first pixel whose colour
// is not in the palette.
std::string decodeRow(const std::uint8_t* row, const BmpHeader& h, const Palette& pal,
                      std::uint32_t* to, std::int64_t n) {
  if (h.bits <= 8) {
    const unsigned mask = (1u << h.bits) - 1;
    for (std::int64_t x = 0; x < n; ++x) {
      const std::int64_t bit = x * h.bits;
      const unsigned index = (row[bit / 8] >> (8 - h.bits - bit % 8)) & mask;
      if (index >= pal.colours) return outsidePalette(index, pal.colours);
      to[x] = pal.rgb[index];
    }
    return {};
  }
  const std::size_t bytes = (h.bits + 7u) / 8;
  if (h.bits == 24 || (h.redMask == 0xFF0000 && h.greenMask == 0xFF00 && h.blueMask == 0xFF)) {
    for (std::int64_t x = 0; x < n; ++x) {  // blue, green, red: as they are
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
      to[x] = std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    }
    return {};
  }
  for (std::int64_t x = 0; x < n; ++x) {
    const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytes;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < bytes; ++i) v |= std::uint32_t{p[i]} << (8 * i);
    to[x] = std::uint32_t{bmpChannel(v, h.redMask)} << 16 |
            std::uint32_t{bmpChannel(v, h.greenMask)} << 8 | bmpChannel(v, h.blueMask);
  }
  return {};
}

}  // namespace

bool readBmpFile(const std::string& path, std::int32_t keepW, std::int32_t keepH,
                 std::int32_t maxSide, BmpPicture& out, std::string& why) {
  why.clear();
  out = BmpPicture{};
  const auto refuse = [&](std::string reason) {
    why = std::move(reason);
    out = BmpPicture{};
    return false;
  };
  PictureFile file(path);
  switch (file.opened()) {
    case PictureFile::Opened::kYes:
      break;
    case PictureFile::Opened::kMissing:
      return refuse("파일이 없습니다");
    case PictureFile::Opened::kNoPermission:
      return refuse("읽을 권한이 없습니다");
    case PictureFile::Opened::kTooManyOpen:
      return refuse("열린 파일이 너무 많아 열 수 없습니다");
    case PictureFile::Opened::kNotRegular:
      return refuse("일반 파일이 아닙니다");
    case PictureFile::Opened::kFailed:
      return refuse("열 수 없습니다 (" + file.fault() + ")");
  }
  const std::uint64_t fileSize = file.size();
  if (fileSize == 0) return refuse("빈 파일입니다");

  std::uint8_t headBytes[kBmpHeaderBytes] = {};
  const std::span head(
      headBytes, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof headBytes, fileSize)));
  if (!file.readAt(0, head)) return refuse(readError(file));
  const auto h = checkBmpHeader(head, fileSize, maxSide, &why);
  if (!h) return false;

  Palette pal;
  pal.colours = h->colours;
  if (pal.colours > 0) {
    std::vector<std::uint8_t> table(std::size_t{pal.colours} * h->entryBytes);
    if (!file.readAt(h->paletteAt, table)) return refuse(readError(file));
    for (std::size_t i = 0; i < pal.colours; ++i) {
      const std::uint8_t* e = table.data() + i * h->entryBytes;  // blue, green, red
      pal.rgb[i] = std::uint32_t{e[2]} << 16 | std::uint32_t{e[1]} << 8 | e[0];
    }
  }

  out.w = static_cast<std::int32_t>(std::clamp<std::int64_t>(keepW, 1, h->width));
  out.h = static_cast<std::int32_t>(std::clamp<std::int64_t>(keepH, 1, h->height));
  const auto count = static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h);
  const bool rle = h->compression == kBmpRle8 || h->compression == kBmpRle4;
  if (rle) {
    // What no run reaches is the palette's first colour.
    out.pixels.assign(count, pal.colours > 0 ? pal.rgb[0] : 0);
    Stream in(file, h->pixelsAt);
    std::string fault = decodeRle(in, h->compression == kBmpRle4, h->width, h->height, pal, out);
    if (in.failed()) return refuse(readError(file));
    if (!fault.empty()) return refuse(std::move(fault));
    return true;
  }
  // Uncompressed: the used part of each used row, straight from the file.
  out.pixels.resize(count);
  const std::uint64_t fileStride = bmpRowBytes(h->width, h->bits);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bmpRowBytes(out.w, h->bits)));
  for (std::int64_t y = 0; y < out.h; ++y) {  // y from the top
    const std::int64_t fileRow = h->topDown ? y : h->height - 1 - y;
    const std::uint64_t at = h->pixelsAt + static_cast<std::uint64_t>(fileRow) * fileStride;
    if (!file.readAt(at, row)) return refuse(readError(file));
    std::string fault = decodeRow(row.data(), *h, pal,
                                  out.pixels.data() + static_cast<std::size_t>(y) * out.w, out.w);
    if (!fault.empty()) return refuse(std::move(fault));
  }
  return true;
}

}  // namespace pelk
