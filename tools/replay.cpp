// pelk-replay: plays a scripted game through the real start-up and frame loop, headless, and
// prints the game state after every pass, so that any game can be reproduced exactly. The
// script (tools/replayscript/script.h) is read and played one line at a time. Text that comes from
// outside (the script, the arguments, file names in messages) is printed through printable(),
// so a script cannot send control or escape sequences to the terminal.
#include <SDL.h>
#include <getopt.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/runner.h"
#include "platform/datafolder.h"
#include "tools/replayscript/printable.h"
#include "tools/replayscript/script.h"

namespace {

using pelk::HeadlessRunner;
using pelk::printable;
using pelk::ScriptCommand;

constexpr const char* kUsage = R"(Usage: pelk-replay [SCRIPT]
Plays a game of pelk headless from a script (standard input without SCRIPT) through the real
start-up and frame loop, and prints the game state after every pass.

  -h, --help       show this help and exit
  -v, --version    show the version and exit

The script has one command a line; a word starting with # begins a comment:
  settings TIME COUNT          the launcher's two texts (before the first pass)
  pass [N] [keys CODE,...]     N passes (default 1) with exactly these DirectInput key codes
  move X Y                     a pointer move, delivered in the next pass's yield
  press BUTTON X Y             a pointer press (1 left, 2 right, 4 middle), likewise
  dump FILE                    the last presented frame as a 24-bit BMP
  checksum NAME                prints "checksum NAME HASH": a 64-bit FNV-1a hash of the
                               last presented frame's RGB565 pixels, row by row

Text from the script or the command line is printed with every byte that is not printable
UTF-8 written as \xHH and a backslash as \\.

Exit status: 0 when the script has been played, 2 for a script or command line that cannot be
read, or a command left over once the game has ended (by a relaunch or by Escape).
)";

void printError(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "pelk-replay: %s\n", printable(message).c_str());
}

[[noreturn]] void fail(const std::string& message) {
  printError(message);
  std::exit(2);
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
  std::printf("checksum %s %016llx\n", printable(name).c_str(), static_cast<unsigned long long>(h));
  return true;
}

void printPass(const HeadlessRunner& r) {
  const auto& s = r.game.st;
  std::printf("pass=%" PRId64
              " pushcount=%.17g timecount=%.17g pose=%d movestep=%d spritex=%d spritey=%d "
              "endframes=%d pulse=%d pulsefalling=%d mousex=%d mousey=%d presented=%d\n",
              static_cast<std::int64_t>(r.passes()), s.pushcount, s.timecount, s.pose, s.movestep,
              s.spritex, s.spritey, s.endframes, s.pulse, s.pulsefalling, s.mousex, s.mousey,
              r.flipped() ? 1 : 0);
}

// The program's own search from the folder of the pelk binary beside this tool's folder, then
// the source tree.
std::string dataFolder(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  const fs::path self = ec ? fs::path(argv0) : exe;
  for (const fs::path& dir : {self.parent_path().parent_path(), fs::path(PELK_SOURCE_DIR)}) {
    std::string found = pelk::findDataFolder(dir);
    if (!found.empty()) return found;
  }
  fail("no gamedata/images folder found");
}

// The command line: exits for --help, --version and what cannot be read; the script's file
// name, or nothing for standard input.
std::optional<std::string> readOptions(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'v'},
                                    {nullptr, 0, nullptr, 0}};
  const std::string seeHelp = " (pelk-replay --help lists the options)";
  opterr = 0;  // our own messages
  for (int o; (o = getopt_long(argc, argv, "hv", kOptions, nullptr)) != -1;) {
    switch (o) {
      case 'h':
        std::fputs(kUsage, stdout);
        std::exit(0);
      case 'v':
        std::printf("pelk-replay %s\n", PELK_VERSION);
        std::exit(0);
      default: {  // an unknown option, or one given a value it does not take
        const std::string given = argv[optind - 1];
        const bool longForm = optopt == 0 || given.starts_with("--");
        fail("unknown option " +
             (longForm ? given : "-" + std::string(1, static_cast<char>(optopt))) + seeHelp);
      }
    }
  }
  if (argc - optind > 1) fail("one script at most" + seeHelp);
  if (argc - optind == 1) return std::string(argv[optind]);
  return std::nullopt;
}

// Plays the script as it is read: the settings and the pointer events before the first pass,
// then the passes; only the command being played is held.
int play(pelk::ScriptReader& script, HeadlessRunner& runner) {
  std::int64_t left = 0;  // passes left of the current pass command
  std::vector<int> keys;
  const auto perform = [&](const ScriptCommand& c) {
    switch (c.kind) {
      case ScriptCommand::Kind::Settings:
        runner.text1 = c.text1;
        runner.text2 = c.text2;
        break;
      case ScriptCommand::Kind::Pass:
        left = c.count;
        keys = c.keys;
        break;
      case ScriptCommand::Kind::Move:
        runner.system.pointer.push_back({false, 0, 0, c.x, c.y});
        break;
      case ScriptCommand::Kind::Press:
        runner.system.pointer.push_back({true, c.button, 0, c.x, c.y});
        break;
      case ScriptCommand::Kind::Dump:
        if (!dumpFrame(c.name)) fail("cannot dump a frame to " + c.name);
        break;
      case ScriptCommand::Kind::Checksum:
        if (!printChecksum(c.name)) fail("no frame presented yet for checksum " + c.name);
        break;
    }
  };
  // Up to the first pass, before the game starts: the settings must be known by then. The
  // pointer events wait in their queue for the first yield as they would in the first pass.
  std::optional<ScriptCommand> pending;
  while ((pending = script.next()) && pending->kind != ScriptCommand::Kind::Pass) {
    perform(*pending);
  }

  runner.onPassEnd = [&] { printPass(runner); };
  const auto end = runner.run([&](auto /*pass*/) {
    while (left == 0) {
      if (!pending) pending = script.next();
      if (!pending) return false;
      perform(*std::exchange(pending, std::nullopt));
    }
    --left;
    runner.system.pressKeys(keys);
    return true;
  });

  const auto afterTheEnd = [&](const char* how) {
    if (!script.next()) return;
    fail("line " + std::to_string(script.lineNumber()) + ": \"" + script.lineText() +
         "\" comes after the game ended (" + how + " in pass " + std::to_string(runner.passes()) +
         ")");
  };
  switch (end) {
    case HeadlessRunner::End::Relaunch:
      printPass(runner);
      std::printf("relaunch pass=%" PRId64 "\n", static_cast<std::int64_t>(runner.passes()));
      afterTheEnd("relaunch");
      break;
    case HeadlessRunner::End::Quit:
      if (runner.passes() > 0) printPass(runner);
      std::fflush(stdout);
      for (const std::string& m : runner.system.messages) {
        for (std::size_t from = 0; from <= m.size();) {
          const std::size_t to = std::min(m.find('\n', from), m.size());
          std::fprintf(stderr, "%s\n",
                       printable(std::string_view(m).substr(from, to - from)).c_str());
          from = to + 1;
        }
      }
      std::printf("quit pass=%" PRId64 "\n", static_cast<std::int64_t>(runner.passes()));
      afterTheEnd("quit");
      break;
    case HeadlessRunner::End::Running:
    case HeadlessRunner::End::NoWindow:
      std::printf("end pass=%" PRId64 "\n", static_cast<std::int64_t>(runner.passes() - 1));
      break;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<std::string> file = readOptions(argc, argv);
  std::ios::sync_with_stdio(false);  // the script is read through std::cin's own buffer
  std::ifstream opened;
  if (file) {
    opened.open(*file, std::ios::binary);
    if (!opened) fail("cannot open " + *file);
  }
  pelk::ScriptReader script(file ? opened : std::cin);
  try {
    HeadlessRunner runner(dataFolder(argv[0]));
    return play(script, runner);
  } catch (const pelk::ScriptError& e) {
    fail(e.message());
  }
}
