// pelk: reads its command line, opens the launcher; the launcher opens the game view, which
// plays the whole game.
#include <QApplication>

#include "desktop/desktop.h"
#include "desktop/lifecycle.h"
#include "game/game.h"
#include "launcher/browser.h"
#include "launcher/commandline.h"
#include "launcher/fontsetup.h"
#include "launcher/opener.h"
#include "opendisplay.h"

int main(int argc, char** argv) {
  // --help, --version and refused command lines are answered before a display is opened.
  const pelk::CommandLine command = pelk::parseCommandLine(pelk::argumentList(argc, argv));
  if (command.action != pelk::CommandLine::Action::Play) return pelk::answer(command);

  // The font configuration is read beside the application object's start (fontsetup.h).
  pelk::FontSetup fonts;
  const std::unique_ptr<QApplication> app = pelk::openDisplay(argc, argv);
  fonts.wait();
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  pelk::setSystem(&desktop);
  pelk::Opener opener;
  pelk::GameView game(opener);
  opener.setGameView(&game);
  const auto browser = pelk::watchBrowser([&opener] { opener.homePageNotOpened(); });
  opener.show();
  return app->exec();
}
