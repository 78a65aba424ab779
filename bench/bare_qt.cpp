// The floor for the launcher's start-up and memory: a bare Qt Widgets window (one QWidget of the
// launcher's size, titled so that bench/launch.py takes it for a launcher), started and shown as
// the program shows its launcher.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("bare Qt Luncher"));
  window.resize(326, 160);
  window.show();
  return app.exec();
}
