#pragma once
// Reading a bitmap file: only regular files, only the part of the picture that is used, and
// every fault named.
#include <cstdint>
#include <string>
#include <vector>

namespace pelk {

// The used part of a picture: w x h pixels, the top row first, each 0xRRGGBB.
struct BmpPicture {
  std::int32_t w = 0, h = 0;
  std::vector<std::uint32_t> pixels;
};

// Reads the bitmap file at `path` and decodes the part of its picture that is used, at most
// keepW x keepH pixels from the top-left corner, into `out`. Every header checkBmpHeader
// accepts is read, at every depth, uncompressed, with colour masks or run-length coded. Nothing
// outside that part is decoded or kept, so the memory it takes is bounded by keepW x keepH
// whatever the file claims.
//
// Refused (false), with the reason in `why` in words for the player: a file that is missing,
// not a regular file (a FIFO, a device or a folder is never opened for reading) or unreadable; a
// header checkBmpHeader refuses (sides above `maxSide` among them); a used pixel whose colour is
// not in the file's palette; and a run-length stream that is corrupt: a run past the end of its
// row or of the picture, a move out of the picture, or an end before its end-of-picture mark.
bool readBmpFile(const std::string& path, std::int32_t keepW, std::int32_t keepH,
                 std::int32_t maxSide, BmpPicture& out, std::string& why);

}  // namespace pelk
