#pragma once
// Reading a bitmap file for the decoder: only regular files, only the part of the picture that
// is used, and every fault named.
#include <cstdint>
#include <string>
#include <vector>

namespace pelk {

// Reads the bitmap file at `path` and returns the part of its picture that is used, at most
// keepW x keepH pixels from the top-left corner, as a bitmap file of its own for the decoder:
// the header and colour tables as the file has them, the sides those of the part, the rows
// uncompressed. Nothing outside that part is decoded or kept, so the memory it takes is bounded
// by keepW x keepH whatever the file claims.
//
// Refused, with the reason in `why` in words for the player: a file that is missing, not a
// regular file (a FIFO, a device or a folder is never opened for reading) or unreadable; a header
// checkBmpHeader refuses (sides above `maxSide` among them); pixels that start inside the header;
// a used pixel whose colour is not in the file's palette; and a run-length stream that is
// corrupt: a run past the end of its row or of the picture, a move out of the picture, or an end
// before its end-of-picture mark.
std::vector<std::uint8_t> readBmpFile(const std::string& path, std::int32_t keepW,
                                      std::int32_t keepH, std::int32_t maxSide, std::string& why);

}  // namespace pelk
