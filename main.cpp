// pelk: opens the launcher; the launcher opens the game view, which plays the whole game.
#include "desktop/application.h"
#include "desktop/desktop.h"
#include "desktop/lifecycle.h"
#include "game/game.h"
#include "launcher/opener.h"

int main(int argc, char** argv) {
  pelk::Application app(argc, argv);  // Qt loads nothing from the current directory
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  pelk::setSystem(&desktop);
  pelk::Opener opener;
  pelk::GameView game(opener);
  opener.setGameView(&game);
  opener.show();
  return app.exec();
}
