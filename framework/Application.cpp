// The runtime: the Qt application, the event loop, quitting, the yield, the
// report of unhandled exceptions, message boxes and the system query.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "framework/Internal.h"

namespace fw::detail {

RuntimeState& State() {
  static RuntimeState state;
  return state;
}

namespace {

bool IsInput(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// The menu bar, its overflow button and its menus: quitting must stay within reach.
bool InMenus(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMenu*>(w)) return true;
  return false;
}

// The button the innermost running handler named as its way out, if that
// handler is one that Dispatch runs (a window's opening inside it has none)
// and its window is still open.
QWidget* WayOut() {
  const auto& s = State();
  if (s.handlers.empty() || s.handlers.back().depth != s.running.size()) return nullptr;
  if (!s.running.back() || s.running.back()->Closed()) return nullptr;
  return s.handlers.back().wayOut;
}

// Drops the user's clicks and keys while the program yields, but those to the
// menu bar and to the running handler's way out, so that no handler starts
// inside another or inside itself. A window's own events are let through:
// Qt hands them on to the widget they are for, which is judged here in turn.
// Painting, timers, window closing and the menu shortcuts (quit among them)
// still go through.
class InputFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (!State().inYield || !IsInput(e->type()) || !watched->isWidgetType())
      return QObject::eventFilter(watched, e);
    auto* w = static_cast<QWidget*>(watched);
    if (InMenus(w)) return QObject::eventFilter(watched, e);
    QWidget* wayOut = WayOut();
    if (wayOut && w == wayOut) return QObject::eventFilter(watched, e);
    return true;
  }
};

std::string Describe(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const RuntimeException& x) {
    return "An exception of class " + x.ClassName() + " was not handled (" + x.what() +
           "). The application must shut down.";
  } catch (const std::exception& x) {
    return std::string("An exception (") + x.what() + ") was not handled. The application must shut down.";
  } catch (...) {
    return "An exception was not handled. The application must shut down.";
  }
}

// The standard editing of the focused text control, for the Edit menu's items.
void EditFocused(const std::string& item) {
  QWidget* w = QApplication::focusWidget();
  if (auto* t = qobject_cast<QTextEdit*>(w)) {
    if (item == "EditUndo") t->undo();
    else if (item == "EditCut") t->cut();
    else if (item == "EditCopy") t->copy();
    else if (item == "EditPaste") t->paste();
    else if (item == "EditClear") t->textCursor().removeSelectedText();
    else if (item == "EditSelectAll") t->selectAll();
  } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
    if (item == "EditUndo") l->undo();
    else if (item == "EditCut") l->cut();
    else if (item == "EditCopy") l->copy();
    else if (item == "EditPaste") l->paste();
    else if (item == "EditClear") l->del();
    else if (item == "EditSelectAll") l->selectAll();
  }
}

bool IsEditItem(const std::string& name) {
  return name == "EditUndo" || name == "EditCut" || name == "EditCopy" || name == "EditPaste" ||
         name == "EditClear" || name == "EditSelectAll";
}

QKeySequence ShortcutOf(const std::string& text) {
  QString s = QString::fromStdString(text);
  // "Cmd" is the menu shortcut key: Qt's Ctrl, which is the Command key on macOS.
  s.replace("Cmd", "Ctrl");
  return QKeySequence(s, QKeySequence::PortableText);
}

void BuildMenus() {
  auto& s = State();
  for (auto& m : s.menus) delete m.data();
  s.menus.clear();
  s.actions.clear();
  if (!s.menuBar) return;
  for (int32_t i = 0; i < s.menuBar->Count(); ++i) {
    Ref<MenuItem> top = s.menuBar->Item(i);
    auto* menu = new QMenu(QString::fromStdString(top->Text()));
    s.menus.emplace_back(menu);
    for (int32_t j = 0; j < top->Count(); ++j) {
      Ref<MenuItem> item = top->Item(j);
      if (item->Text() == "-") {
        menu->addSeparator();
        continue;
      }
      QAction* a = menu->addAction(QString::fromStdString(item->Text()));
      a->setObjectName(QString::fromStdString(item->Name()));
      if (!item->KeyboardShortcut().empty()) a->setShortcut(ShortcutOf(item->KeyboardShortcut()));
      a->setShortcutContext(Qt::WindowShortcut);
      if (item->IsQuitItem()) {
        a->setMenuRole(QAction::QuitRole);
        QObject::connect(a, &QAction::triggered, [] { Quit(0); });
      } else if (IsEditItem(item->Name())) {
        std::string name = item->Name();
        QObject::connect(a, &QAction::triggered, [name] { EditFocused(name); });
      }
      s.actions.emplace_back(a);
    }
  }
  for (Window* w : s.windows) AttachMenus(*w);
}

}  // namespace

void AttachMenus(Window& w) {
  auto& s = State();
  Window::Impl& d = *w.impl();
  if (!d.widget) return;
  for (auto& a : s.actions)
    if (a) d.widget->addAction(a);
  if (d.record.MenuBarVisible && d.menuBar) {
    d.menuBar->clear();
    for (auto& m : s.menus)
      if (m) d.menuBar->addMenu(m);
    d.menuBar->setVisible(!s.menus.empty());
  }
}

void Dispatch(Window* w, const std::function<void()>& fn) {
  auto& s = State();
  if (s.quitting) return;
  if (w && w->Closed()) return;
  s.running.push_back(w);
  s.handlers.push_back({s.running.size(), nullptr});
  try {
    fn();
  } catch (const Abandoned&) {
    // The handler stopped at a yield because its window closed or the program quits.
  } catch (...) {
    if (!s.escaped) s.escaped = std::current_exception();
    s.quitting = true;
    QCoreApplication::exit(1);
  }
  s.handlers.pop_back();
  s.running.pop_back();
  if (s.running.empty() && !s.pendingDestroy.empty()) ScheduleDestroy();
}

bool HandlerBusy() {
  const auto& s = State();
  return !s.running.empty() || s.inYield;
}

void ScheduleDestroy() {
  auto& s = State();
  if (s.destroyPosted || !QCoreApplication::instance()) return;
  s.destroyPosted = true;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        auto& st = State();
        st.destroyPosted = false;
        // Handlers still running (this ran inside a yield): wait for them.
        if (!st.running.empty()) return;
        DestroyPendingNow();
      },
      Qt::QueuedConnection);
}

void DestroyPendingNow() {
  auto& s = State();
  while (!s.pendingDestroy.empty()) {
    Window* w = s.pendingDestroy.back();
    s.pendingDestroy.pop_back();
    delete w;
  }
}

namespace {

// What Qt says while the application object is made, kept back until it is
// made: without a display Qt says much and then aborts, and one line is all a
// user needs.
struct KeptMessage {
  QtMsgType type;
  std::string file, function, category;
  int line;
  QString text;
};
std::mutex keptMutex;
std::vector<KeptMessage> kept;
QtMessageHandler handlerBefore = nullptr;

void KeepMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) std::fprintf(stderr, "otf-installer: no display found at DISPLAY=%s\n", display);
    else std::fputs("otf-installer: no display found\n", stderr);
    ::_exit(1);
  }
  std::lock_guard<std::mutex> lock(keptMutex);
  if (type == QtFatalMsg) {
    // Any other fatal message goes out with everything before it.
    for (const KeptMessage& m : kept) {
      QMessageLogContext c(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
      handlerBefore(m.type, c, m.text);
    }
    kept.clear();
    handlerBefore(type, context, text);
    return;
  }
  kept.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                  context.category ? context.category : "", context.line, text});
}

}  // namespace

// Makes the application object; without a display it ends the program with a
// line on stderr and the status 1.
void MakeQApplication(int& argc, char** argv) {
  handlerBefore = qInstallMessageHandler(KeepMessage);
  new QApplication(argc, argv);
  qInstallMessageHandler(handlerBefore);
  std::vector<KeptMessage> messages;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    messages.swap(kept);
  }
  for (const KeptMessage& m : messages) {
    QMessageLogContext c(m.file.c_str(), m.line, m.function.c_str(), m.category.c_str());
    handlerBefore(m.type, c, m.text);
  }
}

}  // namespace fw::detail

using fw::detail::State;

Application::Application() = default;
Application::~Application() = default;

void Application::MenuBar(Ref<::MenuBar> bar) {
  State().menuBar = std::move(bar);
  fw::detail::BuildMenus();
}

Ref<MenuBar> Application::MenuBar() const { return State().menuBar; }

void RuntimeInit() {
  auto& s = State();
  if (!QApplication::instance()) {
    static int argc = 1;
    static char name[] = "otf-installer";
    static char* argv[] = {name, nullptr};
    fw::detail::MakeQApplication(argc, argv);
    s.ownsQtApp = true;
  }
  QApplication::setQuitOnLastWindowClosed(false);
  fw::detail::InstallQuitSignals();
  if (!s.inputFilter) {
    s.inputFilter = new fw::detail::InputFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s.inputFilter);
  }
  s.quitting = false;
  s.exitCode = 0;
  s.escaped = nullptr;
}

void RuntimeReleaseGlobals() {
  auto& s = State();
  // Every window still live goes, shown or hidden.
  for (Window* w : std::vector<Window*>(s.windows)) w->Close();
  fw::detail::DestroyPendingNow();
  s.menuBar = nullptr;
  fw::detail::BuildMenus();
}

int RuntimeExit() {
  auto& s = State();
  RuntimeReleaseGlobals();
  s.app.reset();
  CurrentHost().RemoveTemporaryFolder();
  int status = s.exitCode;
  if (s.ownsQtApp) {
    delete QCoreApplication::instance();
    s.ownsQtApp = false;
    s.inputFilter = nullptr;
  }
  return status;
}

void RunFrameworkInitialization(const std::function<void()>& startup) {
  // Runs before the event loop, so no window event can come first.
  try {
    startup();
  } catch (const Abandoned&) {
    // The program was told to quit while it started: the loop will not run.
  }
}

void RuntimeRegisterAppObject(Application* app) { State().app.reset(app); }
Application* App() { return State().app.get(); }

void RuntimeRun() {
  auto& s = State();
  if (!s.quitting) QCoreApplication::exec();
  fw::detail::DestroyPendingNow();
  if (s.escaped) {
    std::exception_ptr e = s.escaped;
    s.escaped = nullptr;
    std::rethrow_exception(e);
  }
}

void UnhandledException(std::exception_ptr e) {
  auto& s = State();
  std::string text = fw::detail::Describe(e);
  std::cerr << "otf-installer: " << text << std::endl;
  s.exitCode = 1;
  s.quitting = false;  // let the report's own box take input
  try {
    CurrentHost().ShowMessage(text);
  } catch (...) {
    // The report must never itself end the process.
  }
  s.quitting = true;
}

void Quit(int32_t code) {
  auto& s = State();
  if (s.quitting) return;
  s.quitting = true;
  s.exitCode = code;
  if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

bool Quitting() { return State().quitting; }

void Yield() {
  auto& s = State();
  // Events are processed only every few milliseconds, so a tight loop costs a
  // read of the coarse clock, which is precise to a few milliseconds and cheap.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const int64_t ms = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  if (ms - s.lastEventsMs >= s.yieldIntervalMs) {
    bool outer = s.inYield;
    s.inYield = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    s.inYield = outer;
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    s.lastEventsMs = int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
  }
  if (s.quitting) throw Abandoned{};
  if (!s.running.empty() && s.running.back() && s.running.back()->Closed()) throw Abandoned{};
}

void OfferWayOut(const Ref<PushButton>& button) {
  auto& s = State();
  if (s.handlers.empty() || s.handlers.back().depth != s.running.size()) return;
  s.handlers.back().wayOut = button->impl()->widget;
}

void MsgBox(const std::string& text) {
  auto& s = State();
  bool outer = s.inYield;
  s.inYield = false;  // the box itself must take the user's answer
  CurrentHost().ShowMessage(text);
  s.inYield = outer;
}

namespace System {
bool Gestalt(const std::string& selector, int32_t& response) {
  if (selector != "sysv") return false;
  std::optional<int32_t> v = CurrentHost().SystemVersion();
  if (!v) return false;
  response = *v;
  return true;
}
}  // namespace System
