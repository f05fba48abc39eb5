// A bare 600 x 440 Qt window, the yardstick for the program's own start-up.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow w;
  w.setWindowTitle(QStringLiteral("Bare window"));
  w.setFixedSize(600, 440);
  w.show();
  return app.exec();
}
