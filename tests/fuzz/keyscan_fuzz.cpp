// Fuzzes the key scan with whole games: the input picks the two speeds, then every 256 bytes
// are one keyboard snapshot (any non-zero byte is a key down), one per pass of the real frame
// loop on the headless system. After every pass the game state must hold its invariants.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "game/runner.h"

namespace {

[[noreturn]] void fail(long pass, const char* what) {
  std::fprintf(stderr, "keyscan_fuzz: pass %ld: %s\n", pass, what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const speeds[] = {"0", "0.1", "1", "1.3", "10", "299.5", "300", "1e300"};
  pelk::HeadlessRunner runner(PELK_SOURCE_DIR);
  runner.text1 = speeds[data[0] & 7];
  runner.text2 = speeds[(data[0] >> 3) & 7];
  const std::uint8_t* snapshots = data + 1;
  const std::size_t passes = (size - 1) / 256;
  pelk::GameState& st = runner.game.st;
  double lastCount = 0, lastTime = 0;
  long pass = 0;
  runner.game.onPassEnd = [&] {
    ++pass;
    if (st.arrowhits != 0) fail(pass, "arrowhits is not 0 after a scan");
    if (st.lastarrowhits < 0 || st.lastarrowhits > 2) fail(pass, "more than two arrow hits");
    if (st.scanpos != 256) fail(pass, "the scan did not end at 256");
    if (st.pose != 1 && st.pose != 2) fail(pass, "pose is neither 1 nor 2");
    if (st.movestep != 10 && st.movestep != 40) fail(pass, "glide step is neither 10 nor 40");
    if (st.pulse < 100 || st.pulse > 255 || st.pulse % 5 != 0) fail(pass, "pulse out of its steps");
    if ((lastCount >= 300 || lastTime >= 300) && st.pushcount != lastCount) {
      fail(pass, "a push-up once a counter reached 300");
    }
    if (st.pushcount != lastCount && st.pushcount != lastCount + st.countspeed) {
      fail(pass, "more than one push-up in a pass");
    }
    lastCount = st.pushcount;
    lastTime = st.timecount;
  };
  runner.run([&](long n) {
    if (n > static_cast<long>(passes)) return false;
    const std::uint8_t* snap = snapshots + static_cast<std::size_t>(n - 1) * 256;
    for (std::size_t k = 0; k < 256; ++k) runner.system.keys[k] = snap[k];
    return true;
  });
  return 0;
}
