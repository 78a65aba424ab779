// pelk-replay: plays a scripted game through the real start-up and frame loop, headless, and
// prints the game state after every pass, so that any game can be reproduced exactly. The
// script (replay/script.h) is read and played one line at a time. Text that comes from
// outside (the script, the arguments, file names in messages) is printed through printable(),
// so a script cannot send control or escape sequences to the terminal.
#include <SDL.h>
#include <getopt.h>
#include <signal.h>

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/minitdirectx.h"
#include "headless/runner.h"
#include "platform/datafolder.h"
#include "record/passstate.h"
#include "replay/printable.h"
#include "replay/recording.h"
#include "replay/recordinginput.h"
#include "replay/script.h"

namespace {

using pelk::HeadlessRunner;
using pelk::printable;
using pelk::ScriptCommand;

constexpr const char* kUsage = R"(Usage: pelk-replay [SCRIPT]
       pelk-replay --verify RECORDING
Plays a game of pelk headless from a script (standard input without SCRIPT) through the real
start-up and frame loop, and prints the game state after every pass. With --verify, plays a
game recorded by pelk --record and says whether every pass agrees with the recording.

  --verify         check a recording: print one line saying that it agrees, or name the first
                   pass that differs and what differs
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
  close                        the game window asked to close, delivered in the next pass's
                               yield after the pointer events
  state pass=N pushcount=X ... checks the state after pass N (every field of a pass line but
                               presented, in its order)

A recording is a script that begins with "recording 1" and ends with its trailer (passes, end,
state, frame); played without --verify it prints its passes and is checked all the same. A
recording holds at most 5184000 passes (24 hours at 60 a second); a longer one is refused.

Text from the script or the command line is printed with every byte that is not printable
UTF-8 written as \xHH and a backslash as \\.

Exit status: 0 when the script has been played (and a recording agrees), 1 when a state, the
end or the last frame differs from what the script or recording says, 2 for a script or
command line that cannot be read, or a command left over once the game has ended (by a
relaunch or by Escape). --verify of a long recording says every 5 s on stderr how far it has
got; stopped by SIGINT (Ctrl+C) or SIGTERM it says after which pass, and exits with 130 or 143.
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

std::uint64_t hashOf(const SDL_Surface& frame) {
  return pelk::frameHash(static_cast<const std::uint16_t*>(frame.pixels), frame.pitch);
}

// The last presented frame's hash (frameHash).
bool printChecksum(const std::string& name) {
  const auto& frame = pelk::headlessScreen().last;
  if (!frame) return false;
  std::printf("checksum %s %016" PRIx64 "\n", printable(name).c_str(), hashOf(*frame));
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

// The program's own search from this tool's folder (installed beside pelk), then from the
// folder of the pelk binary beside it (the build tree, where this tool is in tools/); a build
// whose program runs elsewhere (under node) names its source tree (PELK_SOURCE_DIR).
std::string dataFolder(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::canonical("/proc/self/exe", ec);
  const fs::path self = ec ? fs::path(argv0) : exe;
  std::vector<fs::path> dirs{self.parent_path(), self.parent_path().parent_path()};
#ifdef PELK_SOURCE_DIR
  dirs.emplace_back(PELK_SOURCE_DIR);
#endif
  for (const fs::path& dir : dirs) {
    std::string found = pelk::findDataFolder(dir);
    if (!found.empty()) return found;
  }
  fail("no gamedata/images folder found");
}

struct Options {
  std::optional<std::string> file;  // nothing: standard input
  bool verify = false;
};

// The command line: exits for --help, --version and what cannot be read.
Options readOptions(int argc, char** argv) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'v'},
                                    {"verify", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  const std::string seeHelp = " (pelk-replay --help lists the options)";
  Options options;
  opterr = 0;  // our own messages
  for (int o; (o = getopt_long(argc, argv, "hv", kOptions, nullptr)) != -1;) {
    switch (o) {
      case 'h':
        std::fputs(kUsage, stdout);
        std::exit(0);
      case 'v':
        std::printf("pelk-replay %s\n", PELK_VERSION);
        std::exit(0);
      case 'V':
        options.verify = true;
        break;
      default: {  // an unknown option, or one given a value it does not take
        const std::string given = argv[optind - 1];
        const bool longForm = optopt == 0 || given.starts_with("--");
        fail("unknown option " +
             (longForm ? given : "-" + std::string(1, static_cast<char>(optopt))) + seeHelp);
      }
    }
  }
  if (argc - optind > 1) fail("one script at most" + seeHelp);
  if (argc - optind == 1) options.file = argv[optind];
  if (options.verify && !options.file) fail("--verify needs the recording's file" + seeHelp);
  return options;
}

using Kind = ScriptCommand::Kind;

// The commands of a script, or of a recording held to its shape. A plain script may not use
// what belongs to a recording's header and trailer.
class Commands {
 public:
  Commands(pelk::ScriptReader& script, bool recordingOnly) : script_(script) {
    if (recordingOnly) {
      recording_.emplace(script);
      return;
    }
    first_ = script.next();
    if (first_ && first_->kind == Kind::Recording) {
      recording_.emplace(script, *std::exchange(first_, std::nullopt));
    }
  }

  std::optional<pelk::RecordingReader>& recording() { return recording_; }
  std::int64_t lineNumber() const { return script_.lineNumber(); }
  const std::string& lineText() const { return script_.lineText(); }

  std::optional<ScriptCommand> next() {
    if (recording_) return recording_->next();
    auto c = first_ ? std::exchange(first_, std::nullopt) : script_.next();
    if (c && (c->kind == Kind::Recording || c->kind == Kind::Passes || c->kind == Kind::End ||
              c->kind == Kind::Frame)) {
      throw pelk::ScriptError("line " + std::to_string(script_.lineNumber()) + ": \"" +
                              script_.lineText() + "\" belongs in a recording");
    }
    return c;
  }

 private:
  pelk::ScriptReader& script_;
  std::optional<ScriptCommand> first_;
  std::optional<pelk::RecordingReader> recording_;
};

// A difference from what the script or recording says: one line on stderr, status 1.
[[noreturn]] void differs(const std::string& where, const std::string& what) {
  printError(where + what);
  std::exit(1);
}

// The frames of the last few passes: a real game's last frame shown may be a few passes old,
// as its pacing gives way to passes (at most kMaxDropped presents in a row).
class RecentFrames {
 public:
  void shown(std::int64_t pass) {
    frames_.emplace_back(pass, pelk::headlessScreen().last);
    if (frames_.size() > kKept) frames_.pop_front();
  }
  std::optional<std::uint64_t> hash(std::int64_t pass) const {
    for (const auto& [p, frame] : frames_) {
      if (p == pass && frame) return hashOf(*frame);
    }
    return std::nullopt;
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::deque<std::pair<std::int64_t, std::shared_ptr<SDL_Surface>>> frames_;
};

std::string hex(std::uint64_t h) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

// How the recorded game's end compares with the replay's: empty when they agree.
std::string endDifference(const pelk::RecordingEnd& want, HeadlessRunner::End end,
                          std::int64_t played) {
  using pelk::GameEnd;
  const bool ended = end == HeadlessRunner::End::Relaunch || end == HeadlessRunner::End::Quit;
  const GameEnd got = end == HeadlessRunner::End::Relaunch ? GameEnd::Relaunch : GameEnd::Quit;
  const std::string n = std::to_string(want.passes);
  const std::string replay = ended ? std::string("the replay ended (") + pelk::gameEndName(got) +
                                         ") in pass " + std::to_string(played)
                                   : "the replay went on after pass " + std::to_string(played);
  if (pelk::endedByTheGame(want.end)) {
    if (ended && got == want.end && played == want.passes) return {};
    return std::string("the recording ends (") + pelk::gameEndName(want.end) + ") in pass " + n +
           "; " + replay;
  }
  if (!ended && played == want.passes) return {};
  return "the recording was stopped from outside (" + std::string(pelk::gameEndName(want.end)) +
         ") after pass " + n + "; " + replay;
}

// Long work shows that it goes on: "pelk-replay: FILE: pass N of M" on stderr every 5 s.
class Progress {
 public:
  Progress(std::string where, std::int64_t total)
      : where_(std::move(where)), total_(total), next_(Clock::now() + kEvery) {}
  void at(std::int64_t pass) {
    if (total_ == 0 || pass % 1024 != 0 || Clock::now() < next_) return;
    next_ = Clock::now() + kEvery;
    std::fflush(stdout);
    std::fprintf(stderr, "pelk-replay: %spass %" PRId64 " of %" PRId64 "\n",
                 printable(where_).c_str(), pass, total_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEvery{5};
  std::string where_;
  std::int64_t total_;
  Clock::time_point next_;
};

// SIGINT (Ctrl+C) or SIGTERM while a recording is verified: the replay stops after the pass it
// is in, says so and exits with 128 + the signal's number.
volatile std::sig_atomic_t stopSignal = 0;
extern "C" void onStopSignal(int sig) {
  stopSignal = sig;
}
void stopOnSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM}) sigaction(sig, &action, nullptr);
}

// Plays the script as it is read: the settings and the pointer events before the first pass,
// then the passes; only the command being played is held. Checks what it says of the game as it
// goes (its state lines, a recording's end); with `quiet`, prints only the verdict.
int play(Commands& script, HeadlessRunner& runner, bool quiet, const std::string& name,
         std::int64_t total) {
  std::int64_t left = 0;     // passes left of the current pass command
  std::int64_t agreed = -1;  // the last pass whose state was checked and agreed
  std::vector<int> keys;
  RecentFrames frames;
  auto& recording = script.recording();
  if (recording) {
    runner.text1 = recording->timeSpeed();
    runner.text2 = recording->countSpeed();
  }
  const std::string where = name.empty() ? "" : name + ": ";
  const auto checkState = [&](const pelk::PassState& want, std::int64_t played) {
    if (want.pass != played) {
      differs(where, "a state of pass " + std::to_string(want.pass) + " after pass " +
                         std::to_string(played));
    }
    const std::string d = pelk::stateDifferences(want, pelk::passState(runner.game.st, played));
    if (!d.empty()) {
      differs(where, "the state after pass " + std::to_string(played) + " differs" +
                         (agreed >= 0 ? " (after pass " + std::to_string(agreed) + " it agreed)"
                                      : std::string()) +
                         ": " + d);
    }
    agreed = played;
  };
  const auto perform = [&](const ScriptCommand& c) {
    switch (c.kind) {
      case Kind::Settings:
        runner.text1 = c.text1;
        runner.text2 = c.text2;
        break;
      case Kind::Pass:
        left = c.count;
        keys = c.keys;
        break;
      case Kind::Move:
        runner.system.pointer.push_back({false, 0, 0, c.x, c.y});
        break;
      case Kind::Press:
        runner.system.pointer.push_back({true, c.button, 0, c.x, c.y});
        break;
      case Kind::Close:
        runner.system.pointer.push_back({false, 0, 0, 0, 0, true});
        break;
      case Kind::State:
        checkState(c.state, runner.passes() - 1);  // before the next pass begins
        break;
      case Kind::Dump:
        if (!dumpFrame(c.name)) fail("cannot dump a frame to " + c.name);
        break;
      case Kind::Checksum:
        if (!printChecksum(c.name)) fail("no frame presented yet for checksum " + c.name);
        break;
      case Kind::Recording:
      case Kind::Passes:
      case Kind::End:
      case Kind::Frame:
        break;  // held back by Commands
    }
  };
  // Up to the first pass or check, before the game starts: the settings must be known by then.
  // The pointer events wait in their queue for the first yield as they would in the first pass.
  std::optional<ScriptCommand> pending;
  while ((pending = script.next()) && pending->kind != Kind::Pass && pending->kind != Kind::State) {
    perform(*pending);
  }

  runner.onPassEnd = [&] {
    if (!quiet) printPass(runner);
  };
  pelk::headlessScreen().onPresent = [&] { frames.shown(runner.passes()); };
  Progress progress(where, total);
  const auto end = runner.run([&](std::int64_t pass) {
    if (stopSignal != 0) {
      printError(where + (stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + ": stopped after pass " +
                 std::to_string(pass - 1) + " of " + std::to_string(total) +
                 ", before the replay could agree or differ");
      std::exit(128 + stopSignal);
    }
    progress.at(pass);
    while (left == 0) {
      if (!pending) pending = script.next();
      if (!pending) return false;
      perform(*std::exchange(pending, std::nullopt));
    }
    --left;
    runner.system.pressKeys(keys);
    return true;
  });
  pelk::headlessScreen().onPresent = nullptr;
  const bool ended = end == HeadlessRunner::End::Relaunch || end == HeadlessRunner::End::Quit;
  const std::int64_t played = ended ? runner.passes() : runner.passes() - 1;

  if (!quiet) {
    switch (end) {
      case HeadlessRunner::End::Relaunch:
        printPass(runner);
        std::printf("relaunch pass=%" PRId64 "\n", played);
        break;
      case HeadlessRunner::End::Quit:
        if (played > 0) printPass(runner);
        std::fflush(stdout);
        for (const std::string& m : runner.system.messages) {
          for (std::size_t from = 0; from <= m.size();) {
            const std::size_t to = std::min(m.find('\n', from), m.size());
            std::fprintf(stderr, "%s\n",
                         printable(std::string_view(m).substr(from, to - from)).c_str());
            from = to + 1;
          }
        }
        std::printf("quit pass=%" PRId64 "\n", played);
        break;
      case HeadlessRunner::End::Running:
      case HeadlessRunner::End::NoWindow:
        std::printf("end pass=%" PRId64 "\n", played);
        break;
    }
  }

  if (!recording) {
    // A plain script: nothing may be left once the game has ended.
    if (ended && script.next()) {
      fail("line " + std::to_string(script.lineNumber()) + ": \"" + script.lineText() +
           "\" comes after the game ended (" +
           (end == HeadlessRunner::End::Relaunch ? "relaunch" : "quit") + " in pass " +
           std::to_string(played) + ")");
    }
    return 0;
  }
  // A recording: read to its end (what it says of passes the replay never got to, too), then
  // its trailer against the replay.
  while (script.next()) {
  }
  const pelk::RecordingEnd& want = recording->end();
  if (const std::string d = endDifference(want, end, played); !d.empty()) differs(where, d);
  const std::string d = pelk::stateDifferences(want.state, pelk::passState(runner.game.st, played));
  if (!d.empty()) {
    differs(where, "the final state, in pass " + std::to_string(played) + ", differs: " + d);
  }
  std::string frame = "no frame shown";
  if (want.framePass > 0) {
    const auto got = frames.hash(want.framePass);
    if (!got) {
      differs(where, "the replay shows no frame in pass " + std::to_string(want.framePass) +
                         ", whose frame was the last one shown");
    }
    if (*got != want.frameHash) {
      differs(where, "the last frame shown, of pass " + std::to_string(want.framePass) +
                         ", differs: " + hex(*got) + " (recorded " + hex(want.frameHash) + ")");
    }
    frame = "the last frame (pass " + std::to_string(want.framePass) + ") " + hex(*got);
  }
  if (quiet) {
    std::printf("%sthe replay agrees: %" PRId64 " passes, %s, %s\n", printable(where).c_str(),
                want.passes, pelk::gameEndName(want.end), frame.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = readOptions(argc, argv);
  std::ios::sync_with_stdio(false);  // the script is read through std::cin's own buffer
  pelk::RecordingInput opened;
  if (options.file) {
    std::string error;
    if (!opened.open(*options.file, error, options.verify))
      fail("cannot open " + *options.file + ": " + error);
  }
  try {
    // A recording is read whole first: one that is not whole plays no part of a game.
    std::int64_t total = 0;
    if (options.verify) {
      total = opened.check().passes;
      stopOnSignals();
    }
    pelk::ScriptReader script(options.file ? opened.stream() : std::cin);
    Commands commands(script, options.verify);
    HeadlessRunner runner(dataFolder(argv[0]));
    return play(commands, runner, options.verify, options.verify ? *options.file : "", total);
  } catch (const pelk::ScriptError& e) {
    fail((options.verify ? *options.file + ": " : "") + e.message());
  }
}
