#pragma once
// `pelk --record FILE`: the recorder stands between the game and the desktop's System and writes
// down what the game was given at that seam (replay/recording.h): the key snapshot
// of each pass as the key scan read it, the pointer events as the event pump delivered them,
// the state after every run of passes, and, at the end, how the game ended, its final state
// and the hash of the last frame it showed. Lines go out as the game goes; the sink makes the
// file appear whole or not at all.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "forwarding.h"
#include "game/gamestate.h"
#include "replay/recording.h"
#include "replay/script.h"

namespace pelk {

// Where a recording goes.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  virtual void write(const std::string& text) = 0;
  // Puts what was written under the recording's name, whole. False when it could not, with the
  // reason in `error`.
  virtual bool commit(std::string& error) = 0;
  // Leaves nothing under the name.
  virtual void discard() = 0;
  // The name, for messages.
  virtual std::string name() const = 0;
};

class Recorder : public ForwardingSystem {
 public:
  // A game that reaches `longest` passes is recorded up to there, as if stopped from outside
  // after them (end signal), and goes on unrecorded.
  Recorder(System& inner, RecordingSink& sink, std::int64_t longest = kLongestRecording);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The state of the game being recorded (the game view's, read at the start of each pass).
  void watch(const GameState& state) { state_ = &state; }
  // Runs once the game window has been made (the desktop's connection to the display is whole).
  void afterGameWindow(std::function<void()> hook) { afterGameWindow_ = std::move(hook); }

  // The program is ending from outside the game and endProgram will not be called (the
  // display's connection is gone): writes the recording now, ending after the last whole pass.
  // Safe from another thread than the game's; only the first end of a recording counts.
  void stopFromOutside(GameEnd end);

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override;
  bool keyboardState(KeyState& out) override;
  bool startProgram(const std::string& path) override;
  void messageBox(const std::string& text) override;
  void endProgram() override;

 private:
  class Events;
  class Presenter;

  // A run of passes with the same keys down and no pointer event between them, and the events
  // of the yield before its first pass.
  struct Run {
    std::vector<ScriptCommand> events;
    std::vector<int> keys;
    std::int64_t count = 0;
  };
  struct Frame {
    std::int64_t pass = 0;  // 0: none shown
    std::vector<std::uint16_t> pixels;
    int pitch = 0;
  };

  void event(ScriptCommand command);  // from the game window, in the yield
  void shown(const std::uint16_t* pixels, int pitch);
  void writeHeader();
  // Writes the run: its events, its pass line and, when it ran `whole` to its end, the state
  // after it (afterLast_).
  void flushRun(bool whole);
  void finish(GameEnd end);  // with mutex_ held
  void write(const ScriptCommand& command);

  RecordingSink& sink_;
  const GameState* state_ = nullptr;
  std::function<void()> afterGameWindow_;
  std::unique_ptr<Events> events_;

  std::mutex mutex_;  // what stopFromOutside may read from another thread
  std::int64_t longest_;
  std::int64_t pass_ = 0;     // passes begun (the yields of the frame loop)
  bool keysRead_ = false;     // the key scan of pass_ has read its snapshot
  bool inYield_ = false;      // inside the inner DoEvents
  int inBox_ = 0;             // inside a message box
  bool closed_ = false;       // the game window was asked to close
  bool relaunching_ = false;  // the game started its new copy
  bool finished_ = false;
  std::int64_t written_ = 0;                // passes in the pass lines written
  PassState afterLast_;                     // the state after pass_ - 1
  std::vector<ScriptCommand> yieldEvents_;  // the events of pass_'s yield, not yet in a run
  std::optional<Run> run_;
  // Copies of the last two frames shown: the latest, and the last of a whole pass (before
  // pass_), which the latest never overwrites.
  Frame frames_[2];
  int latest_ = 0;
  int whole_ = 0;
};

}  // namespace pelk
