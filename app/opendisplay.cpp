#include "app/opendisplay.h"

#include <QApplication>
#include <QMessageLogger>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "desktop/application.h"

namespace pelk {

namespace {

// The messages of Qt while the application object is made, held until it is there.
struct Held {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::mutex heldMutex;
std::vector<Held> held;

// What Qt says that is none of the player's business: started as root from a console, with no
// XDG_RUNTIME_DIR, Qt notes on every start that it uses a folder of its own instead (and does).
bool qtNoise(QtMsgType type, const QString& text) {
  return type == QtWarningMsg && text.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set");
}

// The handler Qt had before the program's own, which writes every other message as Qt would.
QtMessageHandler qtsOwn = nullptr;

void quietened(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (!qtNoise(type, text) && qtsOwn != nullptr) qtsOwn(type, context, text);
}

void holdOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Qt gives up when no platform plugin could open a display; its own text advises a
    // reinstall, which never helps. Say what is missing instead, and end as the program does
    // when it loses its display.
    std::fprintf(stderr, "pelk: cannot open a display: %s\n", whyNoDisplay().c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (qtNoise(type, text)) return;
  const std::lock_guard lock(heldMutex);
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
  const QtMessageHandler previous = qInstallMessageHandler(holdOrEnd);
  std::unique_ptr<QApplication> app = std::make_unique<Application>(argc, argv);
  qtsOwn = previous;
  qInstallMessageHandler(quietened);
  std::vector<Held> messages;
  {
    const std::lock_guard lock(heldMutex);
    messages.swap(held);
  }
  for (const Held& m : messages) passOn(m);
  return app;
}

}  // namespace pelk
