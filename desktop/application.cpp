#include "desktop/application.h"

#include <QEvent>
#include <QLibraryInfo>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/error.h"
#include "process/exepath.h"

namespace pelk {
namespace {

constexpr const char* kNoSharedMemory = "QT_XCB_NO_MITSHM";
constexpr const char* kNoDecorations = "QT_WAYLAND_DISABLE_WINDOWDECORATION";

// Takes QT_WAYLAND_DISABLE_WINDOWDECORATION out of the environment once the first window has
// shown (Qt has read it by then), so that programs started later (the browser) get the
// environment as it was.
class UndoWhenShown : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose) {
      qunsetenv(kNoDecorations);
      QCoreApplication::instance()->removeEventFilter(this);
      deleteLater();
    }
    return QObject::eventFilter(watched, event);
  }
};

// What the program set, once.
bool environmentSet = false;
bool early = false;
bool sharedMemoryOff = false;
bool decorationsOff = false;

void setQtEnvironment() {
  if (std::exchange(environmentSet, true)) return;
  if (std::getenv(kNoSharedMemory) == nullptr) sharedMemoryOff = qputenv(kNoSharedMemory, "1");
  if (std::getenv(kNoDecorations) == nullptr) decorationsOff = qputenv(kNoDecorations, "1");
}

}  // namespace

void setQtEnvironmentEarly() {
  setQtEnvironment();
  early = true;
}

void restoreQtEnvironment() {
  // Programs started later (the browser) get the environment as it was.
  if (std::exchange(sharedMemoryOff, false)) qunsetenv(kNoSharedMemory);
}

QtStart::QtStart() {
  setQtEnvironment();
  namespace fs = std::filesystem;
  std::error_code ec;
  startedIn_ = fs::current_path(ec);
  if (ec) return;  // a directory that is gone holds no files to keep away from
  for (const fs::path& folder : {runningExecutable().parent_path(), startedIn_.root_path()}) {
    if (folder.empty()) continue;
    fs::current_path(folder, ec);
    if (!ec) {
      moved_ = true;
      return;
    }
  }
}

void QtStart::done() {
  if (!early) restoreQtEnvironment();
  if (!std::exchange(moved_, false)) return;
  std::error_code ec;
  std::filesystem::current_path(startedIn_, ec);
  if (ec) warn("cannot return to the folder the program was started in: " + ec.message());
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // What Qt looks up once there is an application object (its plugin folders, qt.conf), looked
  // up while the program's folder is still the current one.
  QCoreApplication::libraryPaths();
  QLibraryInfo::path(QLibraryInfo::PluginsPath);
  done();
  if (std::exchange(decorationsOff, false)) installEventFilter(new UndoWhenShown(this));
}

}  // namespace pelk
