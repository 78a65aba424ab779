// A step above bench/launch.py's floor: the bare Qt Widgets window with one Korean text in a Korean
// face, bold, as the launcher's first caption is drawn: what Qt itself spends on reaching the
// system's fonts and laying out Korean before the window maps.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare Qt text Luncher"));
  window.resize(326, 160);
  QLabel caption(QStringLiteral("게 임 시 작"), &window);
  QFont face;
  face.setFamilies({QStringLiteral("Baekmuk Gulim"), QStringLiteral("NanumGothic")});
  face.setPointSize(12);
  face.setBold(true);
  caption.setFont(face);
  caption.move(208, 16);
  window.show();
  return app.exec();
}
