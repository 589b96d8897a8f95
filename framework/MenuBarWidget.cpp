// The menu bar widget of a window, made without reading a picture file.
//
// A Qt menu bar keeps an overflow button, shown only when its menus do not fit,
// and asks the style for that button's icon as it is made. The style's icon is
// a picture file, and reading its format loads every image-format plugin on
// the machine, which costs start-up time and memory for a button that is
// almost never seen. Here the application's style hands out that icon as one
// that reads the same file only when it is first drawn or measured.

#include <QApplication>
#include <QIconEngine>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>

#include "framework/Internal.h"

namespace fw::detail {

namespace {

// The icon of a standard pixmap of the base style, made on first use.
class LateStandardIcon : public QIconEngine {
 public:
  LateStandardIcon(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("LateStandardIcon"); }
  QIconEngine* clone() const override { return new LateStandardIcon(*this); }

 private:
  const QIcon& Icon() {
    if (!made_) {
      icon_ = style_ ? style_->standardIcon(which_) : QIcon();
      made_ = true;
    }
    return icon_;
  }

  QPointer<QStyle> style_;
  QStyle::StandardPixmap which_;
  QIcon icon_;
  bool made_ = false;
};

// The application's style, but for the late icon of the menu bar's overflow button.
class MenuBarStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    if (which == SP_ToolBarHorizontalExtensionButton && !option && qobject_cast<const QMenuBar*>(widget))
      return QIcon(new LateStandardIcon(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
  }
};

}  // namespace

QMenuBar* NewMenuBar(QWidget* parent) {
  if (!dynamic_cast<MenuBarStyle*>(QApplication::style()))
    QApplication::setStyle(new MenuBarStyle(QApplication::style()));
  return new QMenuBar(parent);
}

}  // namespace fw::detail
