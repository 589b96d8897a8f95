// The honest peer of the installer's start-up: a minimal Qt Widgets program
// whose one window is what the splash window shows, a menu bar with the two
// menus "ファイル" and "編集" (and their items) over the 600 x 450 backdrop
// JPEG given as its argument. It runs until it is told to stop.

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

class Backdrop : public QWidget {
 public:
  explicit Backdrop(const QString& file) : image_(file) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, image_);
  }

 private:
  QImage image_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  QWidget window;
  window.setWindowTitle("Menu window");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QMenuBar(&window);
  QMenu* file = bar->addMenu("ファイル");
  file->addAction("終了")->setShortcut(QKeySequence("Ctrl+Q"));
  QMenu* edit = bar->addMenu("編集");
  edit->addAction("元に戻す")->setShortcut(QKeySequence("Ctrl+Z"));
  edit->addSeparator();
  edit->addAction("カット")->setShortcut(QKeySequence("Ctrl+X"));
  edit->addAction("コピー")->setShortcut(QKeySequence("Ctrl+C"));
  edit->addAction("貼り付け")->setShortcut(QKeySequence("Ctrl+V"));
  edit->addAction("削除");
  edit->addSeparator();
  edit->addAction("すべてを選択")->setShortcut(QKeySequence("Ctrl+A"));
  layout->setMenuBar(bar);
  auto* backdrop = new Backdrop(QString::fromLocal8Bit(argv[1]));
  backdrop->setFixedSize(600, 450);
  layout->addWidget(backdrop);
  window.show();
  return app.exec();
}
