// pelk-replay: plays a scripted game through the real start-up and frame loop, headless, and
// prints the game state after every pass, so that any game can be reproduced exactly.
//
//   settings TIME COUNT          the launcher's two texts (before the first pass)
//   pass [N] [keys CODE,...]     N passes with exactly these DirectInput key codes down
//   move X Y                     a pointer move, delivered in the next pass's yield
//   press BUTTON X Y             a pointer press (1 left, 2 right, 4 middle), likewise
//   dump FILE                    the last presented frame as a 24-bit BMP
//   checksum NAME                prints "checksum NAME HASH": a 64-bit FNV-1a hash of the
//                                last presented frame's RGB565 pixels, row by row
//
// A word starting with # begins a comment that runs to the end of the line. A command that
// would run after the game has ended (a relaunch or a quit) is an error: exit status 2.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/runner.h"
#include "platform/datafolder.h"
#include "platform/setting.h"

namespace {

using pelk::HeadlessRunner;

struct Command {
  enum Kind { Pass, Move, Press, Dump, Checksum } kind;
  long count = 1;
  std::vector<int> keys;
  int button = 0;
  float x = 0, y = 0;
  std::string file;
  int line = 0;  // in the script
  std::string text;
};

struct Script {
  std::string time = "0.1", count = "1";
  std::vector<Command> commands;
};

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "pelk-replay: " << message << "\n";
  std::exit(2);
}

std::optional<long> wholeNumber(const std::string& s, long lo, long hi) {
  if (s.empty() || s.size() > 12) return std::nullopt;
  std::size_t used = 0;
  long v = 0;
  try {
    v = std::stol(s, &used);
  } catch (...) {
    return std::nullopt;
  }
  if (used != s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

std::optional<float> coordinate(const std::string& s) {
  const auto v = pelk::parseSetting(s);
  if (!v || *v < -1e6 || *v > 1e6) return std::nullopt;
  return static_cast<float>(*v);
}

Script parse(std::istream& in) {
  Script script;
  std::string line;
  int lineNo = 0;
  bool passSeen = false;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word && word[0] != '#';) w.push_back(word);
    if (w.empty()) continue;
    const std::string bad = "line " + std::to_string(lineNo) + ": cannot read \"" + line + "\"";
    Command c{};
    c.line = lineNo;
    c.text = line;
    if (w[0] == "settings" && w.size() == 3 && !passSeen) {
      for (const std::string& text : {w[1], w[2]}) {
        if (!pelk::parseSetting(text)) {
          std::cerr << "refused: line " << lineNo << ": \"" << text << "\" is not a number\n";
          std::exit(2);
        }
      }
      script.time = w[1];
      script.count = w[2];
      continue;
    } else if (w[0] == "pass" && w.size() <= 4) {
      c.kind = Command::Pass;
      std::size_t i = 1;
      if (i < w.size() && w[i] != "keys") {
        const auto n = wholeNumber(w[i++], 0, 100000000);
        if (!n) fail(bad);
        c.count = *n;
      }
      if (i < w.size()) {
        if (w[i] != "keys" || i + 2 != w.size()) fail(bad);
        std::stringstream codes(w[i + 1]);
        for (std::string code; std::getline(codes, code, ',');) {
          const auto k = wholeNumber(code, 0, 255);
          if (!k) fail(bad);
          c.keys.push_back(static_cast<int>(*k));
        }
      }
      passSeen = true;
    } else if (w[0] == "move" && w.size() == 3) {
      c.kind = Command::Move;
      const auto x = coordinate(w[1]), y = coordinate(w[2]);
      if (!x || !y) fail(bad);
      c.x = *x;
      c.y = *y;
    } else if (w[0] == "press" && w.size() == 4) {
      c.kind = Command::Press;
      const auto b = wholeNumber(w[1], 0, 7);
      const auto x = coordinate(w[2]), y = coordinate(w[3]);
      if (!b || !x || !y) fail(bad);
      c.button = static_cast<int>(*b);
      c.x = *x;
      c.y = *y;
    } else if (w[0] == "dump" && w.size() == 2) {
      c.kind = Command::Dump;
      c.file = w[1];
    } else if (w[0] == "checksum" && w.size() == 2) {
      c.kind = Command::Checksum;
      c.file = w[1];
    } else {
      fail(bad);
    }
    script.commands.push_back(c);
  }
  return script;
}

// The last presented frame, each RGB565 pixel widened to 8 bits a channel by bit replication.
bool dumpFrame(const std::string& file) {
  const auto& frame = pelk::headlessScreen().last;
  if (!frame) return false;
  SDL_Surface* out =
      SDL_CreateRGBSurfaceWithFormat(0, frame->w, frame->h, 24, SDL_PIXELFORMAT_BGR24);
  if (out == nullptr) return false;
  for (int y = 0; y < frame->h; ++y) {
    const auto* src = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(frame->pixels) +
                                                      y * frame->pitch);
    auto* dst = static_cast<Uint8*>(out->pixels) + y * out->pitch;
    for (int x = 0; x < frame->w; ++x) {
      const unsigned p = src[x];
      const unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
      dst[3 * x + 0] = static_cast<Uint8>((b << 3) | (b >> 2));
      dst[3 * x + 1] = static_cast<Uint8>((g << 2) | (g >> 4));
      dst[3 * x + 2] = static_cast<Uint8>((r << 3) | (r >> 2));
    }
  }
  const bool ok = SDL_SaveBMP(out, file.c_str()) == 0;
  SDL_FreeSurface(out);
  return ok;
}

// The last presented frame's hash: FNV-1a over its 640 x 480 pixels, each as two bytes, low
// byte first.
bool printChecksum(const std::string& name) {
  const auto& frame = pelk::headlessScreen().last;
  if (!frame) return false;
  std::uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < frame->h; ++y) {
    const auto* row = reinterpret_cast<const Uint16*>(static_cast<const Uint8*>(frame->pixels) +
                                                      y * frame->pitch);
    for (int x = 0; x < frame->w; ++x) {
      for (const unsigned byte : {row[x] & 0xFFu, unsigned{row[x]} >> 8}) {
        h = (h ^ byte) * 1099511628211ull;
      }
    }
  }
  std::printf("checksum %s %016llx\n", name.c_str(), static_cast<unsigned long long>(h));
  return true;
}

void printPass(const HeadlessRunner& r) {
  const auto& s = r.game.st;
  std::printf(
      "pass=%ld pushcount=%.17g timecount=%.17g pose=%d movestep=%d spritex=%d spritey=%d "
      "endframes=%d pulse=%d pulsefalling=%d mousex=%d mousey=%d presented=%d\n",
      r.passes(), s.pushcount, s.timecount, s.pose, s.movestep, s.spritex, s.spritey, s.endframes,
      s.pulse, s.pulsefalling, s.mousex, s.mousey, r.flipped() ? 1 : 0);
}

// The program's own search from the folder of the pelk binary beside this tool's folder, then
// the source tree.
std::string dataFolder(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  const fs::path self = ec ? fs::path(argv0) : exe;
  for (const fs::path& dir : {self.parent_path().parent_path(), fs::path(PELK_SOURCE_DIR)}) {
    const std::string found = pelk::findDataFolder(dir);
    if (!found.empty()) return found;
  }
  fail("no gamedata/images folder found");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) fail("usage: pelk-replay [SCRIPT]   (standard input without SCRIPT)");
  Script script;
  if (argc == 2) {
    std::ifstream file(argv[1]);
    if (!file) fail(std::string("cannot open ") + argv[1]);
    script = parse(file);
  } else {
    script = parse(std::cin);
  }

  HeadlessRunner runner(dataFolder(argv[0]));
  runner.text1 = script.time;
  runner.text2 = script.count;
  runner.onPassEnd = [&] { printPass(runner); };

  std::size_t next = 0;  // next command
  long left = 0;         // passes left of the current pass command
  std::vector<int> keys;
  const auto end = runner.run([&](long /*pass*/) {
    while (left == 0) {
      if (next == script.commands.size()) return false;
      const Command& c = script.commands[next++];
      switch (c.kind) {
        case Command::Pass:
          left = c.count;
          keys = c.keys;
          break;
        case Command::Move:
          runner.system.pointer.push_back({false, 0, 0, c.x, c.y});
          break;
        case Command::Press:
          runner.system.pointer.push_back({true, c.button, 0, c.x, c.y});
          break;
        case Command::Dump:
          if (!dumpFrame(c.file)) fail("cannot dump a frame to " + c.file);
          break;
        case Command::Checksum:
          if (!printChecksum(c.file)) fail("no frame presented yet for checksum " + c.file);
          break;
      }
    }
    --left;
    runner.system.pressKeys(keys);
    return true;
  });

  const auto afterTheEnd = [&](const char* how) {
    if (next == script.commands.size()) return;
    const Command& c = script.commands[next];
    std::fflush(stdout);
    fail("line " + std::to_string(c.line) + ": \"" + c.text + "\" comes after the game ended (" +
         how + " in pass " + std::to_string(runner.passes()) + ")");
  };
  switch (end) {
    case HeadlessRunner::End::Relaunch:
      printPass(runner);
      std::printf("relaunch pass=%ld\n", runner.passes());
      afterTheEnd("relaunch");
      break;
    case HeadlessRunner::End::Quit:
      if (runner.passes() > 0) printPass(runner);
      for (const std::string& m : runner.system.messages) std::cerr << m << "\n";
      std::printf("quit pass=%ld\n", runner.passes());
      afterTheEnd("quit");
      break;
    case HeadlessRunner::End::Running:
    case HeadlessRunner::End::NoWindow:
      std::printf("end pass=%ld\n", runner.passes() - 1);
      break;
  }
  return 0;
}
