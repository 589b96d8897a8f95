// The smallest Qt Widgets program that shows a window: the yardstick for the
// installer's start-up time and memory. Its window has the splash window's
// size; it runs until it is told to stop.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal");
  window.resize(600, 450);
  window.show();
  return app.exec();
}
