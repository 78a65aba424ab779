#pragma once
// `pelk --play FILE` and `pelk --timedemo FILE`: the player stands between the game and the
// desktop's System and gives the game what the recording holds instead of what the desktop
// has: the settings (it is the game's launcher), each pass's key snapshot and the pointer events
// of each yield. The desktop still pumps its events and shows the frames; its pointer events
// are held back, and Escape on its keyboard stops the playing. The program ends where the
// recording does, and never starts a new copy of itself.
//
// Paced, the game holds its own 60 passes a second. Unpaced (the timedemo), the game's pacing
// sees a clock that is always on time, so every frame is shown as soon as the presenter takes
// it; at the end the player prints the passes per second and what composing and presenting a
// pass took.
#include <cstdint>
#include <cstdio>
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "forwarding.h"
#include "game/gamestate.h"
#include "replay/recording.h"
#include "timings.h"

namespace pelk {

class Player : public ForwardingSystem, public LauncherView {
 public:
  enum class Pace { Paced, Unpaced };

  // Reads the header of `recording` now (ScriptError when it cannot; check it whole first with
  // checkRecording, so that no game starts on a recording that is not whole). The timedemo's
  // figures go to `report`.
  Player(System& inner, std::istream& recording, Pace pace, std::FILE* report = stdout);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The state of the game being played, checked against the recording's.
  void watch(const GameState& state) { state_ = &state; }
  // The recording's passes (as checkRecording found them): the timedemo says every 5 s on
  // stderr how far it has got ("pelk: timedemo: pass N of M").
  void expectPasses(std::int64_t passes) { length_ = passes; }

  // The launcher, as the game view sees it: the recorded settings.
  std::string Text1() const override { return reader_.timeSpeed(); }
  std::string Text2() const override { return reader_.countSpeed(); }
  std::string decimalPoint() const override { return "."; }
  void Show() override {}

  int DoEvents() override;
  std::unique_ptr<Window> createGameWindow(GameViewEvents& events) override;
  std::unique_ptr<FramePresenter> createPresenter(Window& window) override;
  bool keyboardState(KeyState& out) override;
  bool startProgram(const std::string& path) override;
  void endProgram() override;
  Clock& clock() override;

 private:
  class HeldBack;
  class TimedPresenter;
  class OnTime;

  // Ends the program: the recording is over, or the player stopped it.
  [[noreturn]] void stop();
  void check(const PassState& recorded);
  void report();

  ScriptReader script_;
  RecordingReader reader_;
  Pace pace_;
  std::FILE* reportTo_;
  const GameState* state_ = nullptr;
  GameViewEvents* game_ = nullptr;
  std::unique_ptr<HeldBack> heldBack_;
  std::unique_ptr<OnTime> onTime_;

  std::int64_t pass_ = 0;    // passes begun
  std::int64_t played_ = 0;  // passes whose key scan ran
  std::int64_t left_ = 0;    // passes left of the current pass line
  KeyState keys_{};
  bool over_ = false;             // the recording's game is over, or the player stopped it
  bool inRecordedYield_ = false;  // handing the game the events of a recorded yield
  bool differed_ = false;         // a difference has been told
  bool pumping_ = false;          // in the desktop's own event pump
  bool closed_ = false;           // the window was asked to close
  std::int64_t length_ = 0;       // the recording's passes; 0: unknown
  double nextProgress_ = -1;      // when the timedemo next says how far it has got

  // The timedemo's figures, in seconds.
  double started_ = -1;    // the first yield
  double passBegan_ = -1;  // the key scan of this pass
  Timings compose_, present_;
};

}  // namespace pelk
