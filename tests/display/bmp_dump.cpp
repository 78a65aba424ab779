// Prints what the game decodes of each bitmap file named, for tests/display/bmp_table.py: one
// line a file, "ok W H" and each pixel as RRGGBB in hex, top row first, or "refused" and the
// reason.
#include <cstdio>
#include <string>

#include "display/bmpfile.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    pelk::BmpPicture picture;
    std::string why;
    if (!pelk::readBmpFile(argv[i], 8192, 8192, 8192, picture, why)) {
      std::printf("refused %s\n", why.c_str());
      continue;
    }
    std::printf("ok %d %d", picture.w, picture.h);
    for (const std::uint32_t p : picture.pixels) std::printf(" %06x", p);
    std::printf("\n");
  }
  return 0;
}
