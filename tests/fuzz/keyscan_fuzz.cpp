// Fuzzes the key scan with whole games: the input picks the two speeds, then every 256 bytes
// are one keyboard snapshot (any non-zero byte is a key down), one per pass of the real frame
// loop on the headless system. After every pass the game state must hold its invariants.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "headless/runner.h"

namespace {

[[noreturn]] void fail(long pass, const char* what) {
  std::fprintf(stderr, "keyscan_fuzz: pass %ld: %s\n", pass, what);
  std::abort();
}

// The five pictures as 2 x 2 files, so that each game loads in microseconds; the key scan
// does not depend on what they show.
std::string dataFolder;

void writeTinyPicture(const std::filesystem::path& path) {
  // 24-bit, 2 x 2, rows of 8 bytes (6 of pixels, 2 of padding).
  const unsigned char bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                               2,   0,   0,  0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 16, 0,
                               0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bmp), sizeof bmp);
  const char pixels[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  out.write(pixels, sizeof pixels);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/pelk-keyscan-fuzz-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) fail(0, "no temporary folder");
  dataFolder = tmpl;
  const std::filesystem::path images = dataFolder + "/gamedata/images";
  std::filesystem::create_directories(images);
  for (const char* name : {"pelk.bmp", "background.bmp", "menu.bmp", "clear.bmp", "fail.bmp"}) {
    writeTinyPicture(images / name);
  }
  std::atexit([] { std::filesystem::remove_all(dataFolder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const speeds[] = {"0", "0.1", "1", "1.3", "10", "299.5", "300", "1e300"};
  pelk::HeadlessRunner runner(dataFolder);
  runner.text1 = speeds[data[0] & 7];
  runner.text2 = speeds[(data[0] >> 3) & 7];
  const std::uint8_t* snapshots = data + 1;
  const std::size_t passes = (size - 1) / 256;
  pelk::GameState& st = runner.game.st;
  double lastCount = 0, lastTime = 0;
  long pass = 0;
  runner.onPassEnd = [&] {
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
