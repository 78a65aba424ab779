#include "bmpfile.h"

#include <algorithm>
#include <limits>
#include <span>

#include "bmpheader.h"
#include "picturefile.h"

namespace pelk {
namespace {

// The header as the part's own file keeps it (the decoder reads no field further on), and the
// colour tables after it: the palette, or the colour masks that follow a 40-byte header.
constexpr std::uint32_t kLongestInfo = 124;
constexpr std::size_t kTablesBytes = 256 * 4;

std::string readError(const PictureFile& file) {
  return file.fault().empty() ? "파일이 읽는 도중에 줄었습니다"
                              : "읽는 중 오류가 났습니다 (" + file.fault() + ")";
}

// Copies what the file holds of [at, at + into.size()) into `into`; the rest stays zero, as the
// decoder reads nothing there.
bool readHeld(PictureFile& file, std::uint64_t at, std::span<std::uint8_t> into) {
  if (at >= file.size()) return true;
  const std::uint64_t held = std::min<std::uint64_t>(into.size(), file.size() - at);
  return file.readAt(at, into.first(static_cast<std::size_t>(held)));
}

void put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = (v >> (8 * i)) & 0xFF;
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

// Where the used part's pixels go: kh rows of kw palette indices, bottom row first, and how many
// palette entries a used pixel may name.
struct Part {
  std::uint8_t* rows;
  std::size_t stride;
  std::int64_t kw, kh;
  std::uint32_t colours;
};

std::string outsidePalette(unsigned index, std::uint32_t colours) {
  return "팔레트에 없는 색이 있습니다 (" + std::to_string(index) + "번, 팔레트는 " +
         std::to_string(colours) + "색)";
}

std::string corruptRle(const char* what) {
  return std::string("RLE 압축 자료가 손상되었습니다 (") + what + ")";
}

// Decodes a run-length stream of a w x h picture, keeping the used part in `part`; "" when the
// stream is sound, the fault otherwise. Rows are counted from the bottom, as they are stored.
std::string decodeRle(Stream& in, bool four, std::int64_t w, std::int64_t h, const Part& part) {
  const std::int64_t firstKept = h - part.kh;
  std::int64_t x = 0, y = 0;
  // n pixels from (x, y); pixel(i) gives the i-th one's palette index.
  const auto run = [&](std::int64_t n, const auto& pixel) -> std::string {
    if (y >= h) return corruptRle("그림 끝을 넘는 픽셀");
    if (x + n > w) return corruptRle("줄 끝을 넘는 픽셀");
    if (y >= firstKept) {
      std::uint8_t* row = part.rows + static_cast<std::size_t>(y - firstKept) * part.stride;
      for (std::int64_t i = 0; i < n && x + i < part.kw; ++i) {
        const std::uint8_t index = pixel(i);
        if (index >= part.colours) return outsidePalette(index, part.colours);
        row[x + i] = index;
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

// The fault of the first used pixel of an uncompressed row of palette indices whose colour is
// not in the palette; "" when there is none.
std::string checkIndices(const std::uint8_t* row, std::int64_t kw, std::uint16_t bits,
                         std::uint32_t colours) {
  const unsigned mask = (1u << bits) - 1;
  for (std::int64_t x = 0; x < kw; ++x) {
    const std::int64_t bit = x * bits;
    const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & mask;
    if (index >= colours) return outsidePalette(index, colours);
  }
  return {};
}

}  // namespace

std::vector<std::uint8_t> readBmpFile(const std::string& path, std::int32_t keepW,
                                      std::int32_t keepH, std::int32_t maxSide, std::string& why) {
  why.clear();
  const auto refuse = [&](std::string reason) {
    why = std::move(reason);
    return std::vector<std::uint8_t>();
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
  if (!h) return {};
  const std::uint64_t tablesAt = 14 + std::uint64_t{h->infoSize};
  if (h->pixelsAt < tablesAt) return refuse("그림 자료가 머리 정보 안에서 시작합니다");

  const bool rle = h->compression == kBmpRle8 || h->compression == kBmpRle4;
  const std::uint16_t bits = rle ? 8 : h->bits;
  const std::int64_t kw = std::clamp<std::int64_t>(keepW, 1, h->width);
  const std::int64_t kh = std::clamp<std::int64_t>(keepH, 1, h->height);
  // Palette entries a pixel may name: those the header names (the decoder reads 256 for none or
  // too many) that the file holds before its pixels.
  std::uint32_t colours = std::numeric_limits<std::uint32_t>::max();
  if (h->bits <= 8) {
    const std::uint32_t named = h->coloursUsed == 0 || h->coloursUsed > 256 ? 256 : h->coloursUsed;
    const std::uint64_t held = (h->pixelsAt - tablesAt) / (h->infoSize == 12 ? 3 : 4);
    colours = static_cast<std::uint32_t>(std::min<std::uint64_t>(named, held));
  }

  // The part's own file: the header, the tables, the rows.
  const std::uint32_t info = std::min(h->infoSize, kLongestInfo);
  const std::size_t rowsAt = 14 + info + kTablesBytes;
  const auto stride = static_cast<std::size_t>(bmpRowBytes(kw, bits));
  std::vector<std::uint8_t> out(rowsAt + stride * static_cast<std::size_t>(kh), 0);
  if (!readHeld(file, 0, std::span(out.data(), 14 + info)) ||
      !readHeld(file, tablesAt, std::span(out.data() + 14 + info, kTablesBytes))) {
    return refuse(readError(file));
  }
  put(out, 10, static_cast<std::uint32_t>(rowsAt), 4);
  put(out, 14, info, 4);
  if (h->infoSize == 12) {
    put(out, 18, static_cast<std::uint32_t>(kw), 2);
    put(out, 20, static_cast<std::uint32_t>(kh), 2);
  } else {
    put(out, 18, static_cast<std::uint32_t>(kw), 4);
    put(out, 22, static_cast<std::uint32_t>(h->topDown ? -kh : kh), 4);
    if (rle) {
      put(out, 28, 8, 2);
      put(out, 30, kBmpRgb, 4);
    }
  }

  const Part part{out.data() + rowsAt, stride, kw, kh, colours};
  if (rle) {
    Stream in(file, h->pixelsAt);
    std::string fault = decodeRle(in, h->compression == kBmpRle4, h->width, h->height, part);
    if (in.failed()) return refuse(readError(file));
    if (!fault.empty()) return refuse(std::move(fault));
    return out;
  }
  // Uncompressed: the used part of each used row, straight from the file.
  const std::uint64_t fileStride = bmpRowBytes(h->width, h->bits);
  const auto used = static_cast<std::size_t>(bmpRowBytes(kw, h->bits));
  for (std::int64_t y = 0; y < kh; ++y) {  // y from the top
    const std::int64_t fileRow = h->topDown ? y : h->height - 1 - y;
    const std::int64_t partRow = h->topDown ? y : kh - 1 - y;
    std::uint8_t* row = part.rows + static_cast<std::size_t>(partRow) * stride;
    const std::uint64_t at = h->pixelsAt + static_cast<std::uint64_t>(fileRow) * fileStride;
    if (!file.readAt(at, std::span(row, used))) return refuse(readError(file));
    if (h->bits <= 8 && colours < (1u << h->bits)) {
      std::string fault = checkIndices(row, kw, h->bits, colours);
      if (!fault.empty()) return refuse(std::move(fault));
    }
  }
  return out;
}

}  // namespace pelk
