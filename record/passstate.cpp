#include "passstate.h"

#include <cstring>

namespace pelk {

PassState passState(const GameState& st, std::int64_t pass) {
  PassState s;
  s.pass = pass;
  s.pushcount = st.pushcount;
  s.timecount = st.timecount;
  s.pose = st.pose;
  s.movestep = st.movestep;
  s.spritex = st.spritex;
  s.spritey = st.spritey;
  s.endframes = st.endframes;
  s.pulse = st.pulse;
  s.pulsefalling = st.pulsefalling;
  s.mousex = st.mousex;
  s.mousey = st.mousey;
  return s;
}

std::uint64_t frameHash(const std::uint16_t* pixels, int pitch) {
  std::uint64_t h = 14695981039346656037ull;
  const auto* row = reinterpret_cast<const unsigned char*>(pixels);
  for (int y = 0; y < kScreenH; ++y, row += pitch) {
    for (int x = 0; x < kScreenW; ++x) {
      std::uint16_t p = 0;
      std::memcpy(&p, row + 2 * x, 2);
      for (const unsigned byte : {p & 0xFFu, unsigned{p} >> 8}) h = (h ^ byte) * 1099511628211ull;
    }
  }
  return h;
}

}  // namespace pelk
