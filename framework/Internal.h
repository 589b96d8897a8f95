#pragma once
// The framework's own state and plumbing, shared by its source files only.
// Program code never includes this.

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/framework.h"

class QMenuBar;

namespace fw::detail {

// A handler that Dispatch runs: how deep in the running windows it sits, and
// the button it named as its way out while it yields.
struct HandlerFrame {
  size_t depth;
  QPointer<QWidget> wayOut;
};

struct RuntimeState {
  bool ownsQtApp = false;
  std::unique_ptr<Application> app;
  Ref<MenuBar> menuBar;
  std::vector<QPointer<QMenu>> menus;        // the menu bar's menus, built once it is set
  std::vector<QPointer<QAction>> actions;    // every item's action, for the shortcuts
  std::vector<Window*> windows;              // live shared instances, in build order
  std::vector<Window*> pendingDestroy;       // closed, waiting for the loop to have them back
  std::vector<Window*> running;              // windows whose handlers run, innermost last
  std::vector<HandlerFrame> handlers;        // the handlers Dispatch runs, innermost last
  bool destroyPosted = false;
  bool quitting = false;
  int exitCode = 0;
  std::exception_ptr escaped;
  bool inYield = false;
  int64_t lastEventsMs = 0;  // when the yield last processed events
  int64_t yieldIntervalMs = 4;
  std::shared_ptr<Host> host;  // shared with workers still at work for it
  QObject* inputFilter = nullptr;
};
RuntimeState& State();

// Runs a piece of program code for window w (nullptr when it belongs to none):
// counts the window as running, ends quietly at Abandoned, and keeps any other
// exception for the event loop, which it ends. Nothing runs on a closed window
// or once the application is quitting. The handler starts with no way out
// (see OfferWayOut); the one it runs inside has its own back once it returns.
void Dispatch(Window* w, const std::function<void()>& fn);

// Whether a handler runs, or the program's code yields outside any: a timer's
// handler waits for it.
bool HandlerBusy();

// Makes SIGTERM, SIGINT and SIGHUP quit the program as its quit item does,
// and a second one of them end it at once.
void InstallQuitSignals();

// Destroys closed windows once no handler runs any more.
void ScheduleDestroy();
void DestroyPendingNow();

// Puts the menu bar into a window that shows it, and every item's shortcut on
// every window.
void AttachMenus(Window& w);

// A new menu bar for a window; its overflow button reads no picture until it is drawn.
QMenuBar* NewMenuBar(QWidget* parent);

// The top-level widget of a window.
class WindowWidget : public QDialog {
 public:
  explicit WindowWidget(Window* owner);
  Window* owner() const { return owner_; }
  void forget() { owner_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  // The tab key follows the controls' TabIndex, not the order they were made in.
  bool focusNextPrevChild(bool next) override;

 private:
  Window* owner_;
};

// The area of a window that holds its controls, with the backdrop behind them.
class ContentWidget : public QWidget {
 public:
  explicit ContentWidget(QWidget* parent) : QWidget(parent) {}
  Ref<Picture> backdrop;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// Text as a widget shows it: carriage returns become line breaks.
QString ToDisplay(const std::string& text);

// The host now, for a worker to keep while it works.
std::shared_ptr<Host> SharedHost();

// A component that could step out of its folder, or that is no name at all.
bool BadComponent(const std::string& c);

// The entry of the folder that a name stands for, as the Mac's disks match
// names: the entry of exactly that name, or else the first in byte order that
// matches it ignoring ASCII case; nothing when there is neither. The folder is
// listed only when the exact name is missing.
std::optional<std::string> EntryNamed(const std::filesystem::path& folder, const std::string& name);

struct ControlAccess {
  static void Attach(Control& c, const std::string& name, int32_t index, Window* owner) {
    c.name_ = name;
    c.index_ = index;
    c.owner_ = owner;
  }
  static void Detach(Control& c) { c.owner_ = nullptr; }
};

}  // namespace fw::detail

struct Picture::Impl {
  QImage image;
};

struct RectControl::Impl {
  QPointer<QWidget> widget;
  QMetaObject::Connection event;  // the widget's signal that raises the control's event
  Handler handler;
  bool programmatic = false;  // a change made by the program, not by the user
};

struct Timer::Impl {
  QTimer* timer = nullptr;
  QTimer* retry = nullptr;  // looks again shortly for a fire that waits on a running handler
  Handler handler;
};

struct Window::Impl {
  std::string className;
  WindowRecord record;
  fw::detail::WindowWidget* widget = nullptr;
  fw::detail::ContentWidget* content = nullptr;
  QMenuBar* menuBar = nullptr;
  std::vector<Ref<Control>> controls;
  std::vector<QPointer<QWidget>> tabOrder;  // the controls the tab key visits, in order
  bool closed = false;
  bool placed = false;
};
