/*
 * Lets tests drive real widgets and read back the result. A Sandbox installs a host rooted in a
 * throwaway folder, the input helpers send Qt mouse and key events, and the waiting helpers run
 * the event loop in short slices so that the effects arrive. The queries then read the shared
 * State, the widgets or, on X11, properties held by the server. ResetRuntime clears that State
 * between tests but leaves the installed host in place.
 */
#include "framework/Testing.h"

#include <QApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>
#include <QThread>
#include <QTimer>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdlib>
#include <cstring>
#include <ios>
#include <unistd.h>

#include "framework/Internal.h"

namespace fs = std::filesystem;
using fw::detail::State;

namespace fw::testing {

Sandbox::Sandbox(std::optional<int32_t> systemVersion) : messages_(std::make_shared<std::vector<std::string>>()) {
  // mkdtemp writes the chosen name over the six X's, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "otf-sandbox-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a sandbox folder");
  root_ = pattern;
  fs::create_directories(root_ / "Volumes");
  fs::create_directories(root_ / "Library" / "Fonts");
  // The host's callback holds its own share of the list, so the list lasts as long as either the
  // host or the sandbox needs it.
  auto messages = messages_;
  auto host = std::make_unique<FolderHost>(root_, systemVersion, fs::path(),
                                           [messages](const std::string& text) { messages->push_back(text); });
  host_ = host.get();
  SetHost(std::move(host));
}

Sandbox::~Sandbox() {
  // The host goes before the folder it is rooted in.
  SetHost(nullptr);
  std::error_code ec;
  // A test may have taken rights away from the root, without which its entries cannot be removed.
  // Errors go to ec, since a destructor must not throw.
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

fs::path Sandbox::MakeFolder(const fs::path& relative) {
  // The path has to be relative: joining an absolute one would drop root_ and make the folder
  // outside the sandbox.
  fs::create_directories(root_ / relative);
  return root_ / relative;
}

fs::path Sandbox::WriteFile(const fs::path& relative, const std::string& contents) {
  fs::path p = root_ / relative;
  fs::create_directories(p.parent_path());
  FILE* f = std::fopen(p.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + p.string());
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
  return p;
}

void ResetRuntime() {
  auto& s = State();
  s.running.clear();
  s.handlers.clear();
  RuntimeReleaseGlobals();
  // Objects passed to deleteLater wait for an event loop, and none need be running here, so their
  // deletion is forced before the application object goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  s.app.reset();
  s.quitting = false;
  s.exitCode = 0;
  s.escaped = nullptr;
  s.inYield = false;
  s.yieldIntervalMs = 4;
  if (s.host) s.host->RemoveTemporaryFolder();
}

void SetYieldInterval(std::chrono::milliseconds interval) { State().yieldIntervalMs = interval.count(); }

// Only looks: the exception stays pending.
std::exception_ptr PendingException() { return State().escaped; }
int ExitStatus() { return State().exitCode; }

OnceWhen::OnceWhen(std::function<bool()> cond, std::function<void()> act) {
  auto* t = new QTimer;
  timer_.reset(t);
  // With an interval of 0 the timer fires on the passes of whichever event loop is running, so
  // cond is tried even while a modal box holds up the test.
  t->setInterval(0);
  QObject::connect(t, &QTimer::timeout, [t, cond = std::move(cond), act = std::move(act)] {
    if (cond()) {
      // Stopped first, because act may run an event loop of its own in which the timer would fire
      // again.
      t->stop();
      act();
    }
  });
  t->start();
}

OnceWhen::~OnceWhen() = default;

// Makes one pass even when ms is 0. Deferred deletions are sent by hand, as processEvents can
// leave them waiting when no outer loop runs.
void Pump(std::chrono::milliseconds ms) {
  auto end = std::chrono::steady_clock::now() + ms;
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  } while (std::chrono::steady_clock::now() < end);
}

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    // One last look, so that a change made during the final pass still counts. With a timeout of
    // 0, pred is asked twice and no event is processed.
    if (std::chrono::steady_clock::now() >= end) return pred();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

void Click(RectControl& c) {
  QWidget* w = c.impl()->widget;
  if (!w) throw NilObjectException();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void ClickRow(Listbox& list, int row) {
  auto* l = static_cast<QListWidget*>(list.impl()->widget.data());
  QListWidgetItem* item = l->item(row);
  // item() gives null for a negative row as well as for one past the end.
  if (!item) throw OutOfBoundsException("no row " + std::to_string(row));
  // Item rectangles are relative to the viewport, so a row scrolled out of view would put the
  // click outside it.
  l->scrollToItem(item);
  QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, l->visualItemRect(item).center());
}

void Type(Window& w, const std::string& keys) {
  QWidget* top = w.impl()->widget;
  QApplication::setActiveWindow(top);
  // Strokes are separated by commas, and a QKeySequence holds at most four.
  QKeySequence seq(QString::fromStdString(keys), QKeySequence::PortableText);
  for (int i = 0; i < seq.count(); ++i) {
    QKeyCombination k = seq[i];
    // Looked up anew for each stroke, since one can move the focus: in "Tab, Space" the space goes
    // to the widget the tab reached. Without a focus in this window, the window itself gets the
    // key.
    QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == top
                          ? QApplication::focusWidget()
                          : top;
    QTest::keyClick(target, k.key(), k.keyboardModifiers());
  }
}

// Goes through the close event, so a handler can refuse it just as for a real click.
void CloseBox(Window& w) { w.impl()->widget->close(); }

std::vector<Window*> VisibleWindows() {
  std::vector<Window*> out;
  for (Window* w : State().windows)
    if (w->Visible()) out.push_back(w);
  return out;
}

std::vector<Window*> LiveWindows() { return State().windows; }

std::vector<std::string> TabOrder(Window& w) {
  std::vector<std::string> out;
  QWidget* top = w.impl()->widget;
  QApplication::setActiveWindow(top);
  // Forgets the old focus, so that the walk does not start from the control used last.
  if (QWidget* f = top->focusWidget()) f->clearFocus();
  // Presses the tab key until the focus comes round again.
  for (size_t guard = 0; guard < w.Controls().size() + 1; ++guard) {
    // With tab stops A, B and C as the only controls, the fourth press finds A again and the
    // result is those three. The guard of one press more than there are controls ends a walk that
    // never returns to its first name.
    QTest::keyClick(top, Qt::Key_Tab);
    QWidget* f = top->focusWidget();
    std::string name;
    for (const auto& c : w.Controls())
      if (auto rc = c.As<RectControl>(); rc && f && (rc->impl()->widget == f || rc->impl()->widget->isAncestorOf(f)))
        name = rc->Name();
    // The name is also empty when the focus is nowhere or on a widget that belongs to no control.
    if (name.empty() || (!out.empty() && name == out.front())) break;
    out.push_back(name);
  }
  return out;
}

std::vector<std::vector<std::string>> MenuTexts(Window& w) {
  std::vector<std::vector<std::string>> out;
  QMenuBar* bar = w.impl()->menuBar;
  // isVisibleTo ignores whether the window itself is shown, so a window still hidden can be asked
  // about its menus.
  if (!bar || !bar->isVisibleTo(w.impl()->widget)) return out;
  for (QAction* top : bar->actions()) {
    std::vector<std::string> menu{top->text().toStdString()};
    if (QMenu* m = top->menu()) {
      for (QAction* a : m->actions()) {
        if (a->isSeparator()) {
          menu.push_back("-");
          continue;
        }
        std::string item = a->text().toStdString();
        // An item "Quit" with the shortcut Ctrl+Q becomes "Quit", a tab and "Ctrl+Q"; one without
        // a shortcut is its text alone.
        if (!a->shortcut().isEmpty()) item += "\t" + a->shortcut().toString(QKeySequence::PortableText).toStdString();
        menu.push_back(item);
      }
    }
    out.push_back(menu);
  }
  return out;
}

QWidget* WidgetOf(Window& w) { return w.impl()->widget; }
QWidget* WidgetOf(RectControl& c) { return c.impl()->widget; }

bool Screenshot(Window& w, const fs::path& png) {
  std::error_code ec;
  fs::create_directories(png.parent_path(), ec);
  QWidget* top = w.impl()->widget;
  top->ensurePolished();
  QCoreApplication::processEvents();
  // grab renders the widget itself, not the screen, so other windows do not show in the picture. A
  // folder that could not be made shows up here as false.
  return top->grab().save(QString::fromStdString(png.string()), "PNG");
}

std::ostream& operator<<(std::ostream& os, const MotifHints& h) {
  // hex and showbase stick to a stream, so the caller's flags are put back afterwards. Values 2, 0
  // and 1 print as 0x2, 0 and 0x1.
  const std::ios_base::fmtflags saved = os.flags();
  os << std::hex << std::showbase << "flags " << h.flags << ", functions " << h.functions << ", decorations "
     << h.decorations;
  os.flags(saved);
  return os;
}

std::optional<MotifHints> WindowManagerHints(Window& w) {
#if QT_CONFIG(xcb)
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  QWidget* top = w.impl()->widget;
  // The interface is null on other platforms, such as offscreen. A widget without a native window
  // yet has no id to ask about.
  if (!x11 || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  xcb_connection_t* c = x11->connection();
  static const char kName[] = "_MOTIF_WM_HINTS";
  // The 1 asks for an existing atom only, so that the query does not create the name it looks for.
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
  if (!atom || atom->atom == XCB_ATOM_NONE) {
    // No client has named the hints on this server yet, so no window carries them.
    std::free(atom);
    return std::nullopt;
  }
  // Asked over the program's own connection, so the server has every hint written before.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(top->internalWinId()), atom->atom, atom->atom, 0, 5),
      nullptr);
  std::free(atom);
  std::optional<MotifHints> hints;
  // Three 32-bit values take 12 bytes; a missing property comes back with format 0 and fails here.
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
    uint32_t v[3];
    std::memcpy(v, xcb_get_property_value(reply), sizeof v);
    hints = MotifHints{v[0], v[1], v[2]};
  }
  std::free(reply);
  return hints;
#else
  (void)w;
  return std::nullopt;
#endif
}

#if QT_CONFIG(xcb)

namespace {

xcb_connection_t* X11Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // The connection is Qt's own and must not be closed by the caller.
  return x11 ? x11->connection() : nullptr;
}

// XCB_ATOM_NONE when no client has named the atom on this server yet, so that
// no window can carry it.
xcb_atom_t ExistingAtom(xcb_connection_t* c, const std::string& name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The property's value when it has the type and format asked for.
std::optional<std::string> PropertyBytes(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type, uint8_t format) {
  // The length is counted in 32-bit units, so at most 4096 bytes are read and a longer value is
  // cut.
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr);
  std::optional<std::string> bytes;
  // On a type mismatch the server still replies, with the real type and no data, so a reply alone
  // proves nothing.
  if (reply && reply->type == type && reply->format == format)
    bytes.emplace(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
  std::free(reply);
  return bytes;
}

}  // namespace

#endif

std::optional<std::vector<std::string>> WindowAtoms(Window& w, const std::string& property) {
#if QT_CONFIG(xcb)
  xcb_connection_t* c = X11Connection();
  QWidget* top = w.impl()->widget;
  if (!c || !top->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const xcb_atom_t name = ExistingAtom(c, property);
  if (name == XCB_ATOM_NONE) return std::nullopt;
  std::optional<std::string> bytes =
      PropertyBytes(c, static_cast<xcb_window_t>(top->internalWinId()), name, XCB_ATOM_ATOM, 32);
  // A missing property gives nullopt, while one that holds no atoms gives an empty list.
  if (!bytes) return std::nullopt;
  // Eight bytes make two atoms. They are copied out rather than read in place, as the string holds
  // plain bytes.
  std::vector<xcb_atom_t> atoms(bytes->size() / sizeof(xcb_atom_t));
  std::memcpy(atoms.data(), bytes->data(), atoms.size() * sizeof(xcb_atom_t));
  // All asked for at once, then all answers read: one round trip, not one per atom.
  std::vector<xcb_get_atom_name_cookie_t> cookies;
  for (xcb_atom_t a : atoms) cookies.push_back(xcb_get_atom_name(c, a));
  std::vector<std::string> names;
  for (xcb_get_atom_name_cookie_t cookie : cookies) {
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, cookie, nullptr);
    // The name has no terminating zero, so its length is passed. An atom whose query failed is
    // left out.
    if (reply) names.emplace_back(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
  }
  return names;
#else
  (void)w;
  (void)property;
  return std::nullopt;
#endif
}

std::string WindowManagerName() {
#if QT_CONFIG(xcb)
  xcb_connection_t* c = X11Connection();
  if (!c) return {};
  const xcb_atom_t check = ExistingAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t name = ExistingAtom(c, "_NET_WM_NAME");
  const xcb_atom_t utf8 = ExistingAtom(c, "UTF8_STRING");
  if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return {};
  // By the window manager convention, the root window's check property holds the id of a window
  // that carries the manager's name. Only the first screen's root is asked.
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::optional<std::string> wm = PropertyBytes(c, root, check, XCB_ATOM_WINDOW, 32);
  if (!wm || wm->size() < sizeof(xcb_window_t)) return {};
  xcb_window_t window;
  std::memcpy(&window, wm->data(), sizeof window);
  // A window that no longer exists yields no reply, and so an empty name.
  return PropertyBytes(c, window, name, utf8, 8).value_or(std::string());
#else
  return {};
#endif
}

}  // namespace fw::testing
