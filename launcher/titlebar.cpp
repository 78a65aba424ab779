#include "titlebar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "textfit.h"

namespace pelk {

namespace {

constexpr int kMargin = 2;
constexpr QSize kIcon(16, 16);
constexpr QSize kBox(16, 14);

// The close box: a raised grey button with a black cross, pressed in while held.
class CloseBox : public QAbstractButton {
 public:
  explicit CloseBox(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("CloseBox"));
    setFocusPolicy(Qt::NoFocus);  // the launcher's focus order stays its own
    setAttribute(Qt::WA_NoMousePropagation);
    setFixedSize(kBox);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    const bool in = isDown();
    p.fillRect(r, QColor::fromRgb(TitleBar::kFaceColour));
    // Light above and left, dark below and right; the other way round while pressed.
    const QColor outerLight(in ? Qt::black : Qt::white), outerDark(in ? Qt::white : Qt::black);
    const QColor innerDark(128, 128, 128);
    p.setPen(outerLight);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(outerDark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(innerDark);
    if (in) {
      p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
      p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
    } else {
      p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
      p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    }
    // The cross, two pixels thick, 8 x 7 in the middle of the face.
    const int x = (r.width() - 8) / 2 + (in ? 1 : 0), y = (r.height() - 7) / 2 + (in ? 1 : 0);
    p.setPen(Qt::black);
    for (int i = 0; i < 7; ++i) {
      p.drawLine(x + i, y + i, x + i + 1, y + i);
      p.drawLine(x + 6 - i, y + i, x + 7 - i, y + i);
    }
  }
};

}  // namespace

bool TitleBar::drawnOn(QStringView platform) {
  return platform.startsWith(u"wayland");
}

TitleBar::TitleBar(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("TitleBar"));
  setAttribute(Qt::WA_NoMousePropagation);  // a move over the bar is not one over the window
  setMouseTracking(true);
  close_ = new CloseBox(this);
  fitTo(window->width());
  window->installEventFilter(this);  // a window sized later (a message box's) widens the bar
  // A close event, as the window manager's close sends: the window decides what it means.
  connect(close_, &QAbstractButton::clicked, window, &QWidget::close);
}

void TitleBar::fitTo(int width) {
  setGeometry(0, 0, width, kHeight);
  close_->move(width - kMargin - kBox.width(), (kHeight - kBox.height()) / 2);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::Resize) fitTo(window()->width());
  return QWidget::eventFilter(watched, event);
}

QRect TitleBar::titleRect() const {
  const int left = kMargin + kIcon.width() + 3;
  return QRect(left, 0, close_->x() - kMargin - left, kHeight);
}

QFont TitleBar::titleFont() const {
  return fittingFont(font(), window()->windowTitle(), titleRect().width());
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgb(kColour));
  const QIcon icon = window()->windowIcon();
  if (!icon.isNull()) {
    icon.paint(&p, QRect(QPoint(kMargin, (kHeight - kIcon.height()) / 2), kIcon));
  }
  p.setPen(QColor::fromRgb(kTitleColour));
  p.setFont(titleFont());
  p.drawText(titleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             window()->windowTitle());
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  // The window manager moves the window while the button is held.
  if (event->button() == Qt::LeftButton) {
    if (QWindow* w = window()->windowHandle()) w->startSystemMove();
  }
  event->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
}
void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
}
// A fixed window has nothing to do on a double-click of its title.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
}

}  // namespace pelk
