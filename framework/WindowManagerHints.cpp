// The window manager's hints of a window on X11: the Motif hints, which name
// both the functions the window manager may offer and the decorations it may
// draw. Qt writes them as well, but for a window with a title and no buttons
// it names only the functions, and a window manager that follows the hints
// then draws its default buttons, which do nothing; so the hints are written
// here, after Qt's.
//
// Openbox takes no button away for these hints, and no other hint a titled
// dialog may carry takes minimise or close away there either. Its close then
// asks the window, which refuses where the record has no close box; that is
// why WM_PROTOCOLS keeps Qt's WM_DELETE_WINDOW: without it openbox keeps its close
// button all the same and kills the program through it.

#include "framework/WindowManagerHints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <cstdint>
#include <cstdlib>

#include "framework/Records.h"

namespace fw::detail {

#if QT_CONFIG(xcb)

namespace {

// The fields and bits of _MOTIF_WM_HINTS, as Motif defines them.
constexpr uint32_t kHintsFunctions = 1u << 0;
constexpr uint32_t kHintsDecorations = 1u << 1;

constexpr uint32_t kFuncResize = 1u << 1;
constexpr uint32_t kFuncMove = 1u << 2;
constexpr uint32_t kFuncMinimize = 1u << 3;
constexpr uint32_t kFuncMaximize = 1u << 4;
constexpr uint32_t kFuncClose = 1u << 5;

constexpr uint32_t kDecorBorder = 1u << 1;
constexpr uint32_t kDecorResizeHandle = 1u << 2;
constexpr uint32_t kDecorTitle = 1u << 3;
constexpr uint32_t kDecorMinimize = 1u << 5;
constexpr uint32_t kDecorMaximize = 1u << 6;

struct MotifHints {
  uint32_t flags, functions, decorations;
};

MotifHints HintsFor(const WindowRecord& r) {
  // No window-menu button: the record has none to allow. A close box is no
  // decoration of its own; the window manager shows one with the close function.
  MotifHints h{kHintsFunctions | kHintsDecorations, kFuncMove, kDecorBorder | kDecorTitle};
  if (r.Resizeable) {
    h.functions |= kFuncResize;
    h.decorations |= kDecorResizeHandle;
  }
  if (r.CloseButton) h.functions |= kFuncClose;
  if (r.MinimizeButton) {
    h.functions |= kFuncMinimize;
    h.decorations |= kDecorMinimize;
  }
  if (r.MaximizeButton) {
    h.functions |= kFuncMaximize;
    h.decorations |= kDecorMaximize;
  }
  return h;
}

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

xcb_atom_t HintsAtom(xcb_connection_t* c) {
  // Atoms live as long as the server; one application keeps one connection.
  static xcb_connection_t* internedOn = nullptr;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (internedOn != c) {
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    if (atom != XCB_ATOM_NONE) internedOn = c;
  }
  return atom;
}

void Write(xcb_connection_t* c, WId window, const MotifHints& h) {
  if (!window) return;
  xcb_atom_t atom = HintsAtom(c);
  if (atom == XCB_ATOM_NONE) return;
  // flags, functions, decorations, input mode, status.
  const uint32_t data[5] = {h.flags, h.functions, h.decorations, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), atom, atom, 32, 5, data);
  xcb_flush(c);
}

// Keeps a top-level widget's hints and writes them over Qt's each time Qt
// makes the widget's native window, before the window is mapped.
class HintsKeeper : public QObject {
 public:
  explicit HintsKeeper(QWidget* top) : QObject(top) { top->installEventFilter(this); }
  MotifHints hints{};

  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::WinIdChange) {
      // Sent once Qt has made the native window and written its own hints.
      if (xcb_connection_t* c = Connection()) Write(c, static_cast<QWidget*>(o)->internalWinId(), hints);
    }
    return false;
  }
};

HintsKeeper* KeeperOf(QWidget* top) {
  for (QObject* child : top->children())
    if (auto* keeper = dynamic_cast<HintsKeeper*>(child)) return keeper;
  return nullptr;
}

}  // namespace

void ApplyWindowManagerHints(QWidget* top, const WindowRecord& r) {
  xcb_connection_t* c = Connection();
  if (!c || !top->isWindow()) return;
  HintsKeeper* keeper = KeeperOf(top);
  if (!keeper) keeper = new HintsKeeper(top);
  keeper->hints = HintsFor(r);
  // A native window that Qt keeps through new flags takes the record's hints
  // now; one that Qt makes anew takes them from the keeper.
  if (top->testAttribute(Qt::WA_WState_Created)) Write(c, top->internalWinId(), keeper->hints);
}

#else

void ApplyWindowManagerHints(QWidget*, const WindowRecord&) {}

#endif

}  // namespace fw::detail
