#include "recorder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "passstate.h"
#include "platform/error.h"
#include "replay/recording.h"

namespace pelk {
namespace {

// A setting as the game took it, in the shortest text that reads back as the same number.
std::string settingText(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// The pump gives frame pixels; a script's coordinates are bounded, as no screen is that wide.
float coordinate(float v) {
  return std::isnan(v) ? 0.0f : std::clamp<float>(v, -kMaxCoordinate, kMaxCoordinate);
}

ScriptCommand pointer(ScriptCommand::Kind kind, int button, float x, float y) {
  ScriptCommand c;
  c.kind = kind;
  c.button = button;
  c.x = coordinate(x);
  c.y = coordinate(y);
  return c;
}

}  // namespace

// The game window's events: written down as they are delivered, then handed to the game.
class Recorder::Events : public ForwardingEvents {
 public:
  Events(Recorder& recorder, GameViewEvents& game) : ForwardingEvents(game), r_(recorder) {}
  void pointerMoved(int buttons, int modifiers, float x, float y) override {
    r_.event(pointer(ScriptCommand::Kind::Move, 0, x, y));
    ForwardingEvents::pointerMoved(buttons, modifiers, x, y);
  }
  void pointerPressed(int button, int modifiers, float x, float y) override {
    r_.event(pointer(ScriptCommand::Kind::Press, std::clamp(button, 0, 7), x, y));
    ForwardingEvents::pointerPressed(button, modifiers, x, y);
  }
  void closeRequested() override {
    ScriptCommand c;
    c.kind = ScriptCommand::Kind::Close;
    r_.event(c);
    ForwardingEvents::closeRequested();
  }

 private:
  Recorder& r_;
};

// Keeps a copy of each frame once it has been shown, for the hash of the last one.
class Recorder::Presenter : public ForwardingPresenter {
 public:
  Presenter(Recorder& recorder, std::unique_ptr<FramePresenter> inner)
      : ForwardingPresenter(std::move(inner)), r_(recorder) {}
  void present(const std::uint16_t* pixels, int pitch) override {
    ForwardingPresenter::present(pixels, pitch);
    r_.shown(pixels, pitch);
  }

 private:
  Recorder& r_;
};

Recorder::Recorder(System& inner, RecordingSink& sink, std::int64_t longest)
    : ForwardingSystem(inner), sink_(sink), longest_(longest) {}

Recorder::~Recorder() {
  const std::lock_guard lock(mutex_);
  if (!finished_) sink_.discard();
}

int Recorder::DoEvents() {
  std::unique_lock lock(mutex_);
  if (!finished_ && state_ != nullptr) {
    // The pass before has ended: what the next run line or an end from outside will need.
    afterLast_ = passState(*state_, pass_);
    whole_ = latest_;
    if (pass_ == 0) writeHeader();  // the game has read its settings by its first yield
    ++pass_;
    keysRead_ = false;
    yieldEvents_.clear();
    if (pass_ - 1 == longest_) {
      warn("the game has lasted " + std::to_string(longest_) +
           " passes, the longest a recording holds: the rest of it is not recorded");
      finish(GameEnd::Signal);
    }
  }
  inYield_ = true;
  lock.unlock();
  const int open = ForwardingSystem::DoEvents();
  lock.lock();
  inYield_ = false;
  return open;
}

std::unique_ptr<Window> Recorder::createGameWindow(GameViewEvents& events) {
  events_ = std::make_unique<Events>(*this, events);
  auto window = ForwardingSystem::createGameWindow(*events_);
  if (afterGameWindow_) afterGameWindow_();
  return window;
}

std::unique_ptr<FramePresenter> Recorder::createPresenter(Window& window) {
  return std::make_unique<Presenter>(*this, ForwardingSystem::createPresenter(window));
}

bool Recorder::keyboardState(KeyState& out) {
  const bool ok = ForwardingSystem::keyboardState(out);
  const std::lock_guard lock(mutex_);
  if (!ok || finished_ || pass_ == 0) return ok;
  std::vector<int> keys;
  for (std::size_t code = 0; code < out.size(); ++code) {
    if (out[code] != 0) keys.push_back(static_cast<int>(code));
  }
  if (run_ && yieldEvents_.empty() && run_->keys == keys && run_->count < kMaxPassCount) {
    ++run_->count;
  } else {
    if (run_) flushRun(true);
    run_ = Run{std::exchange(yieldEvents_, {}), std::move(keys), 1};
  }
  keysRead_ = true;
  return ok;
}

bool Recorder::startProgram(const std::string& path) {
  {
    const std::lock_guard lock(mutex_);
    relaunching_ = true;
  }
  return ForwardingSystem::startProgram(path);
}

void Recorder::messageBox(const std::string& text) {
  {
    const std::lock_guard lock(mutex_);
    ++inBox_;
  }
  ForwardingSystem::messageBox(text);
  const std::lock_guard lock(mutex_);
  --inBox_;
}

void Recorder::endProgram() {
  {
    const std::lock_guard lock(mutex_);
    if (!finished_) {
      // The game ends itself by a relaunch, by Escape, by a close of its window or after a
      // failure it has told of; anything else reaches here from outside it: a termination
      // signal, read by the event loop of the pump or of a message box.
      GameEnd end = GameEnd::Quit;
      if (relaunching_) {
        end = GameEnd::Relaunch;
      } else if (inBox_ > 0 || (inYield_ && !closed_)) {
        end = GameEnd::Signal;
      }
      finish(end);
    }
  }
  ForwardingSystem::endProgram();
}

void Recorder::stopFromOutside(GameEnd end) {
  const std::lock_guard lock(mutex_);
  if (!finished_) finish(end);
}

void Recorder::event(ScriptCommand command) {
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  if (command.kind == ScriptCommand::Kind::Close) closed_ = true;
  yieldEvents_.push_back(std::move(command));
}

void Recorder::shown(const std::uint16_t* pixels, int pitch) {
  const std::lock_guard lock(mutex_);
  if (finished_) return;
  // Into the copy that is not the last whole pass's.
  const int into = 1 - whole_;
  Frame& f = frames_[into];
  f.pass = pass_;
  f.pixels.resize(static_cast<std::size_t>(kScreenW) * kScreenH);
  for (int y = 0; y < kScreenH; ++y) {
    std::memcpy(
        f.pixels.data() + static_cast<std::size_t>(y) * kScreenW,
        reinterpret_cast<const unsigned char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
        kScreenW * sizeof(std::uint16_t));
  }
  latest_ = into;
}

void Recorder::write(const ScriptCommand& command) {
  sink_.write(scriptLine(command) + "\n");
}

void Recorder::writeHeader() {
  ScriptCommand format;
  format.kind = ScriptCommand::Kind::Recording;
  format.count = kRecordingFormat;
  write(format);
  ScriptCommand settings;
  settings.kind = ScriptCommand::Kind::Settings;
  settings.text1 = settingText(state_->timespeed);
  settings.text2 = settingText(state_->countspeed);
  write(settings);
}

void Recorder::flushRun(bool whole) {
  for (const ScriptCommand& e : run_->events) write(e);
  ScriptCommand pass;
  pass.count = run_->count;
  pass.keys = std::move(run_->keys);
  write(pass);
  written_ += run_->count;
  run_.reset();
  if (!whole) return;
  ScriptCommand state;
  state.kind = ScriptCommand::Kind::State;
  state.state = afterLast_;
  state.state.pass = written_;
  write(state);
}

void Recorder::finish(GameEnd end) {
  finished_ = true;
  if (pass_ == 0 || state_ == nullptr) {
    sink_.discard();
    warn(events_ ? "the game ended before its first pass: nothing recorded"
                 : "no game was played: nothing recorded");
    return;
  }
  PassState last;
  const Frame* frame = nullptr;
  if (endedByTheGame(end)) {
    // The last pass is the one the game ended in; ended in its yield, it read no keys.
    if (!keysRead_) {
      if (run_) flushRun(true);
      run_ = Run{std::exchange(yieldEvents_, {}), {}, 1};
    }
    flushRun(false);
    last = passState(*state_, pass_);
    frame = &frames_[latest_];
  } else {
    // Up to the last whole pass: what pass_ had begun is left out.
    if (keysRead_ && --run_->count == 0) run_.reset();
    if (run_) flushRun(true);
    last = afterLast_;
    frame = &frames_[whole_];
  }
  last.pass = written_;
  ScriptCommand c;
  c.kind = ScriptCommand::Kind::Passes;
  c.count = written_;
  write(c);
  c.kind = ScriptCommand::Kind::End;
  c.end = end;
  write(c);
  c.kind = ScriptCommand::Kind::State;
  c.state = last;
  write(c);
  c.kind = ScriptCommand::Kind::Frame;
  c.count = frame->pass;
  c.hash = frame->pass == 0 ? 0 : frameHash(frame->pixels.data(), kScreenW * 2);
  write(c);
  std::string error;
  if (sink_.commit(error)) {
    warn("the game is recorded in " + sink_.name() + " (" + std::to_string(written_) + " passes, " +
         gameEndName(end) + ")");
  } else {
    warn("cannot write the recording " + sink_.name() + ": " + error);
    setExitStatus(kRecordingFailed);
  }
}

}  // namespace pelk
