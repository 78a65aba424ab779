#pragma once
// The launcher's own title bar, for desktops where the toolkit would draw the window's frame
// itself and give the fixed launcher buttons it does not have: the window icon, the whole
// title, and a close box only. Dragging the bar moves the window; the close box closes it as
// the window manager's close does. The bar spans the window's width as the window is resized.
#include <QFont>
#include <QRgb>
#include <QStringView>
#include <QWidget>

class QAbstractButton;

namespace pelk {

class TitleBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 20;
  // The bar's colour, the title's and the close box's face.
  static constexpr QRgb kColour = 0xff000080;
  static constexpr QRgb kTitleColour = 0xffffffff;
  static constexpr QRgb kFaceColour = 0xffc0c0c0;

  // Whether a window on the Qt platform `platform` draws this bar instead of the frame the
  // platform gives it: on Wayland (every "wayland*" platform), where Qt's own frame paints
  // minimise and maximise buttons whatever the window asks for and cuts the title short.
  static bool drawnOn(QStringView platform);

  // A bar across the top of `window`, showing its title and icon in the bar's font.
  explicit TitleBar(QWidget* window);

  QAbstractButton* closeBox() const { return close_; }
  // Where the title is written, in the bar's coordinates, and in which font: the bar's, narrowed
  // slightly if the whole title would not fit otherwise.
  QRect titleRect() const;
  QFont titleFont() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void fitTo(int width);

  QAbstractButton* close_ = nullptr;
};

}  // namespace pelk
