#include "player.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>

#include "passstate.h"
#include "platform/error.h"
#include "platform/keycodes.h"

namespace pelk {
namespace {

constexpr double kProgressEvery = 5;  // seconds

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The desktop's pointer events never reach the game; its window's close does.
class Player::HeldBack : public GameViewEvents {
 public:
  HeldBack(Player& player, GameViewEvents& game) : p_(player), game_(game) {}
  void pointerMoved(int, int, float, float) override {}
  void pointerPressed(int, int, float, float) override {}
  void closeRequested() override {
    p_.closed_ = true;
    game_.closeRequested();
  }

 private:
  Player& p_;
  GameViewEvents& game_;
};

// Times each present, and the composition before it from the pass's key scan.
class Player::TimedPresenter : public ForwardingPresenter {
 public:
  TimedPresenter(Player& player, std::unique_ptr<FramePresenter> inner)
      : ForwardingPresenter(std::move(inner)), p_(player) {}
  void present(const std::uint16_t* pixels, int pitch) override {
    const double start = seconds();
    ForwardingPresenter::present(pixels, pitch);
    if (p_.passBegan_ >= 0) p_.compose_.add(start - p_.passBegan_);
    p_.present_.add(seconds() - start);
    p_.passBegan_ = -1;
  }

 private:
  Player& p_;
};

// A clock that is always on time: the pacing never waits and never drops a frame.
class Player::OnTime : public Clock {
 public:
  double now() override { return t_; }
  void sleepUntil(double t) override { t_ = std::max(t_, t); }

 private:
  double t_ = 0;
};

Player::Player(System& inner, std::istream& recording, Pace pace, std::FILE* report)
    : ForwardingSystem(inner),
      script_(recording),
      reader_(script_),
      pace_(pace),
      reportTo_(report) {
  if (pace_ == Pace::Unpaced) onTime_ = std::make_unique<OnTime>();
}

Player::~Player() = default;

int Player::DoEvents() {
  pumping_ = true;
  const int open = ForwardingSystem::DoEvents();
  pumping_ = false;
  if (started_ < 0) started_ = seconds();
  ++pass_;
  if (pace_ == Pace::Unpaced && length_ > 0 && pass_ % 1024 == 0) {
    const double now = seconds();
    if (nextProgress_ < 0) nextProgress_ = started_ + kProgressEvery;
    if (now >= nextProgress_) {
      nextProgress_ = now + kProgressEvery;
      warn("timedemo: pass " + std::to_string(pass_) + " of " + std::to_string(length_));
    }
  }
  // The recorded yield: its events, up to the line of the pass they come before.
  inRecordedYield_ = true;
  while (left_ == 0) {
    std::optional<ScriptCommand> c;
    try {
      c = reader_.next();
    } catch (const ScriptError& e) {  // the file changed since it was read whole
      warn("the recording cannot be read any further: " + e.message());
      setExitStatus(kRecordingFailed);
    }
    if (!c) stop();
    switch (c->kind) {
      case ScriptCommand::Kind::Move:
        if (game_ != nullptr) game_->pointerMoved(0, 0, c->x, c->y);
        break;
      case ScriptCommand::Kind::Press:
        if (game_ != nullptr) game_->pointerPressed(c->button, 0, c->x, c->y);
        break;
      case ScriptCommand::Kind::Close:
        if (game_ != nullptr) game_->closeRequested();
        break;
      case ScriptCommand::Kind::State:
        check(c->state);
        break;
      case ScriptCommand::Kind::Pass:
        left_ = c->count;
        keys_.fill(0);
        for (const int k : c->keys) keys_[static_cast<std::size_t>(k)] = 0x80;
        break;
      default:
        break;
    }
  }
  inRecordedYield_ = false;
  --left_;
  return open;
}

std::unique_ptr<Window> Player::createGameWindow(GameViewEvents& events) {
  game_ = &events;
  heldBack_ = std::make_unique<HeldBack>(*this, events);
  return ForwardingSystem::createGameWindow(*heldBack_);
}

std::unique_ptr<FramePresenter> Player::createPresenter(Window& window) {
  auto inner = ForwardingSystem::createPresenter(window);
  if (pace_ == Pace::Paced) return inner;
  return std::make_unique<TimedPresenter>(*this, std::move(inner));
}

bool Player::keyboardState(KeyState& out) {
  KeyState desk{};
  if (ForwardingSystem::keyboardState(desk) && desk[DIK_ESCAPE] != 0) stop();
  passBegan_ = seconds();
  ++played_;
  out = keys_;
  return true;
}

bool Player::startProgram(const std::string& /*path*/) {
  return true;  // the game's relaunch: the program ends with the recording instead
}

void Player::endProgram() {
  if (!over_ && pumping_ && !closed_) {
    // Ended from outside (a termination signal, read by the pump): the recording is not over.
    if (pace_ == Pace::Unpaced) {
      warn("timedemo: stopped after pass " + std::to_string(played_) + " of " +
           std::to_string(length_));
    }
  } else if (!over_) {
    // The game ended by itself: the recording should have no pass left. Ended by an event of
    // the recorded yield, the line of its own pass is still to come.
    bool more = left_ > 0;
    std::int64_t own = inRecordedYield_ ? 1 : 0;
    try {
      while (!more) {
        const auto c = reader_.next();
        if (!c) break;
        if (c->kind != ScriptCommand::Kind::Pass) continue;
        more = c->count > own;
        own = std::max<std::int64_t>(0, own - c->count);
      }
    } catch (const ScriptError& e) {
      warn("the recording cannot be read any further: " + e.message());
      setExitStatus(kRecordingFailed);
    }
    if (more) {
      warn("the game ended in pass " + std::to_string(pass_) + ", before the end of the recording");
    }
  }
  over_ = true;
  if (pace_ == Pace::Unpaced) report();
  ForwardingSystem::endProgram();
}

Clock& Player::clock() {
  return onTime_ ? *onTime_ : ForwardingSystem::clock();
}

void Player::stop() {
  over_ = true;
  endProgramNow();
}

void Player::check(const PassState& recorded) {
  if (differed_ || state_ == nullptr) return;
  const std::string differences = stateDifferences(recorded, passState(*state_, recorded.pass));
  if (differences.empty()) return;
  differed_ = true;
  warn("the game differs from the recording after pass " + std::to_string(recorded.pass) + ": " +
       differences);
}

void Player::report() {
  const double wall = started_ < 0 ? 0 : seconds() - started_;
  // The passes of the recording, as it counts them: the last one too when an event of its yield
  // ended the game (MENU) before its key scan.
  std::fprintf(reportTo_, "timedemo: %" PRId64 " passes in %.3f s: %.1f passes per second\n", pass_,
               wall, wall > 0 ? static_cast<double>(pass_) / wall : 0.0);
  const auto line = [&](const char* name, const Timings& times) {
    if (times.count() == 0) return;
    std::fprintf(reportTo_, "  %-8s min %.3f ms  median %.3f ms  max %.3f ms\n", name,
                 1e3 * times.min(), 1e3 * times.median(), 1e3 * times.max());
  };
  line("compose", compose_);
  line("present", present_);
  std::fflush(reportTo_);
}

}  // namespace pelk
