#include "app/opendisplay.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageLogger>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "desktop/application.h"
#include "process/lifecycle.h"
#include "replay/printable.h"

namespace pelk {

namespace {

// The messages of Qt while the application object is made, held until it is there.
struct Held {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::mutex heldMutex;
bool opening = false;          // guarded by heldMutex: the messages are held
std::vector<Held> held;        // guarded by heldMutex
std::function<void()> onLost;  // guarded by heldMutex
QtMessageHandler before = nullptr;

// What Qt says that is none of the player's business: started as root from a console, with no
// XDG_RUNTIME_DIR, Qt notes on every start that it uses a folder of its own instead (and does).
bool qtNoise(QtMsgType type, const QString& text) {
  return type == QtWarningMsg && text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set");
}

void cannotOpen(const std::string& why) {
  std::fprintf(stderr, "pelk: cannot open a display: %s\n", printable(why).c_str());
  std::fflush(stderr);
}

// Every message of Qt's passes here, on whichever thread gives it.
void watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  std::unique_lock lock(heldMutex);
  if (type != QtFatalMsg && saysDisplayLost(text)) {
    // The toolkit ends the program as soon as this returns.
    if (opening) {
      cannotOpen(whyLostWhileOpening(text.toStdString()));
      return;
    }
    const std::function<void()> lost = onLost;
    lock.unlock();
    sayDisplayLost();
    if (lost) lost();
    return;
  }
  if (!opening) {
    lock.unlock();
    if (!qtNoise(type, text) && before != nullptr) before(type, context, text);
    return;
  }
  if (type == QtFatalMsg) {
    // Qt gives up when no platform plugin could open a display; its own text advises a
    // reinstall, which never helps. Say what is missing instead, and end as the program does
    // when it loses its display.
    cannotOpen(whyNoDisplay());
    std::_Exit(1);
  }
  if (qtNoise(type, text)) return;
  held.push_back({type, QByteArray(context.category ? context.category : "default"), text});
}

void passOn(const Held& m) {
  const QMessageLogger logger(nullptr, 0, nullptr, m.category.constData());
  switch (m.type) {
    case QtDebugMsg:
      logger.debug("%s", qUtf8Printable(m.text));
      break;
    case QtInfoMsg:
      logger.info("%s", qUtf8Printable(m.text));
      break;
    case QtWarningMsg:
      logger.warning("%s", qUtf8Printable(m.text));
      break;
    case QtCriticalMsg:
    case QtFatalMsg:
      logger.critical("%s", qUtf8Printable(m.text));
      break;
  }
}

}  // namespace

std::unique_ptr<QApplication> openDisplay(int& argc, char** argv) {
  // A server that resets itself (its last client gone, as when the game starts a new copy of
  // itself) closes the connections that come in meanwhile, and a write to one must not end the
  // program before it can try again.
  ignoreBrokenPipes();
  if (const std::string why = whyDisplayCannotWork(); !why.empty()) {
    cannotOpen(why);
    std::_Exit(1);
  }
  {
    const std::lock_guard lock(heldMutex);
    opening = true;
  }
  const QtMessageHandler previous = qInstallMessageHandler(watch);
  if (previous != watch) before = previous;
  std::shared_ptr<void> serverHeld = holdDisplay();
  std::unique_ptr<QApplication> app = std::make_unique<Application>(argc, argv);
  serverHeld.reset();
  // Qt starts its accessibility bridge, a thread that needs descriptors of its own, with the
  // first text a widget shows: the launcher's, or a message box's in the middle of a game that
  // holds more by then. Started now, while they are free, it is there for every window.
  QAccessible::isActive();
  std::vector<Held> messages;
  {
    const std::lock_guard lock(heldMutex);
    opening = false;
    messages.swap(held);
  }
  for (const Held& m : messages) passOn(m);
  return app;
}

void whenDisplayLost(std::function<void()> lost) {
  const std::lock_guard lock(heldMutex);
  onLost = std::move(lost);
}

}  // namespace pelk
