// Shows the launcher on a real display for screenshots: `pelk-launcher-preview [loading|error]
// [seconds]`. The desktop services are the test recorder, so nothing is started or ended.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "headless/headless.h"
#include "launcher/opener.h"

namespace {
struct NoGame : pelk::GameViewHandle {
  void Show() override {}
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  pelk::HeadlessSystem system;
  pelk::setSystem(&system);
  pelk::Opener opener;
  NoGame game;
  opener.setGameView(&game);
  opener.show();
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  if (mode == "loading") opener.findChild<QWidget*>("Frame1")->show();
  if (mode == "error") {
    opener.findChild<QWidget*>("Frame2")->show();
    opener.findChild<QWidget*>("Shape2")->show();
  }
  // exit(), not quit(): quit() first asks the windows to close, and closing the launcher ends
  // the program through the recorder instead.
  QTimer::singleShot(1000 * (argc > 2 ? std::atoi(argv[2]) : 10), &app,
                     [] { QCoreApplication::exit(0); });
  return app.exec();
}
