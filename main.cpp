// pelk: opens the launcher; the launcher opens the game view, which plays the whole game.
#include <QApplication>

#include "game/game.h"
#include "launcher/opener.h"
#include "platform/desktop.h"
#include "platform/lifecycle.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pelk::installLifecycle();
  pelk::DesktopSystem desktop;
  pelk::setSystem(&desktop);
  pelk::Opener opener;
  pelk::GameView game(opener);
  opener.setGameView(&game);
  opener.show();
  return app.exec();
}
