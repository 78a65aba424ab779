// Windows: the launcher is a dialog (toplevel.h says why), put back where it was placed if the
// window system moves it elsewhere as it shows it.
#include <QEvent>
#include <QObject>
#include <QPointer>

#include "toplevel.h"

namespace pelk {
namespace {

class PlaceKeeper : public QObject {
 public:
  PlaceKeeper(QWidget* window, const QRect& place) : QObject(window), place_(place) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    // The first move once shown: where the system put the window.
    if (event->type() == QEvent::Move && window->isVisible()) {
      window->removeEventFilter(this);
      if (window->geometry() != place_) window->setGeometry(place_);
      deleteLater();
    }
    return false;
  }

 private:
  QRect place_;
};

}  // namespace

Qt::WindowType launcherWindowType() {
  return Qt::Dialog;
}

void keepPlaceOnceShown(QWidget* window, const QRect& place) {
  window->installEventFilter(new PlaceKeeper(window, place));
}

}  // namespace pelk
