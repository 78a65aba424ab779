// pelk: reads its command line, opens the launcher; the launcher opens the game view, which
// plays the whole game. With a recording to play, the game view opens at once instead.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/commandline.h"
#include "app/opendisplay.h"
#include "app/recordfile.h"
#include "desktop/application.h"
#include "desktop/desktop.h"
#include "game/game.h"
#include "launcher/browser.h"
#include "launcher/fontsetup.h"
#include "launcher/opener.h"
#include "platform/error.h"
#include "process/lifecycle.h"
#include "record/player.h"
#include "record/recorder.h"
#include "replay/printable.h"
#include "replay/recording.h"
#include "replay/recordinginput.h"

namespace {

// The recording being made, for an end that only exit() reaches.
pelk::Recorder* recorder = nullptr;

int refuse(const std::string& line) {
  std::fprintf(stderr, "pelk: %s\n", pelk::printable(line).c_str());
  return 2;
}

// The display opened for the launcher, with the font configuration read beside the application
// object's start (fontsetup.h).
std::unique_ptr<QApplication> openForLauncher(int& argc, char** argv) {
  pelk::setQtEnvironmentEarly();  // before the font configuration's thread
  pelk::FontSetup fonts;
  std::unique_ptr<QApplication> app = pelk::openDisplay(argc, argv);
  fonts.wait();
  pelk::restoreQtEnvironment();
  return app;
}

// The launcher, and the game it opens; `system` is what the game sees.
int launcher(QApplication& app, pelk::System& system, pelk::Recorder* recording) {
  pelk::setSystem(&system);
  pelk::Opener opener;
  pelk::GameView game(opener);
  if (recording != nullptr) recording->watch(game.st);
  opener.setGameView(&game);
  const auto browser = pelk::watchBrowser([&opener] { opener.homePageNotOpened(); });
  opener.show();
  return app.exec();
}

int record(const std::string& file, int& argc, char** argv) {
  // A name that cannot take a recording is refused before anything shows.
  pelk::RecordingFile sink(file);
  std::string error;
  if (!sink.open(error)) return refuse("cannot record into " + file + ": " + error);
  // As for a game that is not recorded.
  const std::unique_ptr<QApplication> app = openForLauncher(argc, argv);
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  pelk::Recorder recording(desktop, sink);
  // The loss of the display connection ends the program at once: on X11 from inside Xlib's
  // handler, on the game's thread; on Wayland from Qt's event thread, after the one message it
  // gives. The recording is written first.
  recording.afterGameWindow([&recording] {
    pelk::beforeDisplayLost(
        [&recording] { recording.stopFromOutside(pelk::GameEnd::LostDisplay); });
    pelk::whenDisplayLost([&recording] { recording.stopFromOutside(pelk::GameEnd::LostDisplay); });
  });
  // A library that ends the program with exit() (the toolkit, when its display connection
  // breaks) passes here before the desktop's own handler ends it at once.
  recorder = &recording;
  std::atexit([] {
    if (recorder != nullptr) recorder->stopFromOutside(pelk::GameEnd::LostDisplay);
  });
  // A termination signal whose orderly end never comes (the game's thread is stuck) still
  // leaves the game recorded up to its last whole pass.
  pelk::beforeEndingAtOnce([&recording] { recording.stopFromOutside(pelk::GameEnd::Signal); });
  const int status = launcher(*app, recording, &recording);
  pelk::beforeEndingAtOnce({});
  pelk::beforeDisplayLost({});
  pelk::whenDisplayLost({});
  recorder = nullptr;
  return status != 0 ? status : pelk::exitStatus();
}

int play(const std::string& path, pelk::Player::Pace pace, int& argc, char** argv) {
  // Read whole before anything shows: a recording that is not whole plays no part of a game.
  // The file is opened once, so that a fifo or a pipe plays too.
  pelk::RecordingInput recording;
  std::string error;
  if (!recording.open(path, error)) return refuse("cannot open " + path + ": " + error);
  std::int64_t passes = 0;
  try {
    passes = recording.check().passes;
  } catch (const pelk::ScriptError& e) {
    return refuse(path + ": " + e.message());
  }
  const std::unique_ptr<QApplication> app = pelk::openDisplay(argc, argv);
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  try {
    pelk::Player player(desktop, recording.stream(), pace);
    pelk::setSystem(&player);
    pelk::GameView game(player);
    player.watch(game.st);
    player.expectPasses(passes);
    game.Show();                          // the whole game; its end ends the program
  } catch (const pelk::ScriptError& e) {  // the file changed since it was read
    return refuse(path + ": " + e.message());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help, --version and refused command lines are answered before a display is opened.
  const pelk::CommandLine command = pelk::parseCommandLine(pelk::argumentList(argc, argv));
  using Action = pelk::CommandLine::Action;
  switch (command.action) {
    case Action::Record:
      return record(command.file, argc, argv);
    case Action::PlayRecording:
      return play(command.file, pelk::Player::Pace::Paced, argc, argv);
    case Action::Timedemo:
      return play(command.file, pelk::Player::Pace::Unpaced, argc, argv);
    case Action::Play:
      break;
    default:
      return pelk::answer(command);
  }

  const std::unique_ptr<QApplication> app = openForLauncher(argc, argv);
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  return launcher(*app, desktop, nullptr);
}
