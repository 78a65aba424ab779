// pelk-geometry: where the game puts its frame in a window, by the game's own arithmetic, for
// the end-to-end tests.
//   pelk-geometry W H        "X Y W H SCALE": the frame's rectangle in a W x H window
//   pelk-geometry W H FX FY  "FIRSTX FIRSTY MIDX MIDY": the first window column (row) that
//                            shows frame column FX (row FY), and the middle one of those
// Exit status 2 for arguments that are not numbers, or a frame pixel no window pixel shows.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/picture.h"

namespace {

std::optional<int> number(const char* s) {
  int v = 0;
  const char* end = s + std::strlen(s);
  const auto [p, ec] = std::from_chars(s, end, v);
  if (ec != std::errc() || p != end) return std::nullopt;
  return v;
}

// The window pixels [first, last] whose frame coordinate (by `at`) is `f`, in [from, to).
template <typename At>
bool run(int from, int to, int f, At at, int& first, int& last) {
  first = -1;
  for (int p = from; p < to; ++p) {
    if (at(p) != f) continue;
    if (first < 0) first = p;
    last = p;
  }
  return first >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<int> v[4];
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: pelk-geometry W H [FX FY]\n");
    return 2;
  }
  for (int i = 1; i < argc; ++i) {
    v[i - 1] = number(argv[i]);
    if (!v[i - 1]) {
      std::fprintf(stderr, "pelk-geometry: not a number: %s\n", argv[i]);
      return 2;
    }
  }
  const pelk::Letterbox box = pelk::letterbox(*v[0], *v[1]);
  if (argc == 3) {
    std::printf("%d %d %d %d %.9g\n", box.x, box.y, box.w, box.h, static_cast<double>(box.scale));
    return 0;
  }
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  if (!run(
          box.x, box.x + box.w, *v[2], [&](int p) { return box.frameX(p); }, x0, x1) ||
      !run(
          box.y, box.y + box.h, *v[3], [&](int p) { return box.frameY(p); }, y0, y1)) {
    std::fprintf(stderr, "pelk-geometry: no pixel shows %d, %d\n", *v[2], *v[3]);
    return 2;
  }
  std::printf("%d %d %d %d\n", x0, y0, (x0 + x1) / 2, (y0 + y1) / 2);
  return 0;
}
