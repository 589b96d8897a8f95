#pragma once
// Helpers for tests: a throw-away startup volume, user input as the user would
// give it, and a look at what is on the screen. Not for program code.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "framework/framework.h"

class QObject;
class QWidget;

namespace fw::testing {

// A folder standing for the startup volume, removed at the end of the test:
// Volumes/NAME are the mounted volumes, Library/Fonts the fonts folder.
// Message boxes are answered at once and kept in Messages().
class Sandbox {
 public:
  explicit Sandbox(std::optional<int32_t> systemVersion = 0x1070);
  ~Sandbox();
  const std::filesystem::path& Root() const { return root_; }
  FolderHost& Host() { return *host_; }
  const std::vector<std::string>& Messages() const { return *messages_; }
  // Makes a folder (with its parents) below Root and returns its path.
  std::filesystem::path MakeFolder(const std::filesystem::path& relative);
  // Writes a file below Root (parents made) and returns its path.
  std::filesystem::path WriteFile(const std::filesystem::path& relative, const std::string& contents);

 private:
  std::filesystem::path root_;
  FolderHost* host_;
  std::shared_ptr<std::vector<std::string>> messages_;
};

// Undoes what a test left in the framework: closes and destroys every window,
// drops the menu bar and the application object, clears quitting, the exit
// status and a pending unhandled exception. The Qt application stays.
void ResetRuntime();

// The exception that escaped a handler and is waiting for the event loop to end, if any.
std::exception_ptr PendingException();
// The exit status the runtime would end with now.
int ExitStatus();

// How often the yield really processes events; 0: on every call, so that a
// test can act at a given pass of a loop. ResetRuntime puts back the usual interval.
void SetYieldInterval(std::chrono::milliseconds interval);

// Acts once, from the event loop, the first time it finds cond true; it looks on
// every pass, the passes of a handler's yields included. Gone with the object.
class OnceWhen {
 public:
  OnceWhen(std::function<bool()> cond, std::function<void()> act);
  ~OnceWhen();
  OnceWhen(const OnceWhen&) = delete;
  OnceWhen& operator=(const OnceWhen&) = delete;

 private:
  std::unique_ptr<QObject> timer_;
};

// Runs the event loop for the time given (real time).
void Pump(std::chrono::milliseconds ms);
// Runs the event loop until pred holds or the time is up; returns pred().
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// A mouse click in the middle of the control, as the user makes it.
void Click(RectControl& c);
// A click on a row of a list (toggles it in a list of any number of rows).
void ClickRow(Listbox& list, int row);
// A key sequence such as "Ctrl+Q" sent to the window, as typed.
void Type(Window& w, const std::string& keys);
// The window's close box.
void CloseBox(Window& w);

// The program's windows now on the screen, in the order they were built.
std::vector<Window*> VisibleWindows();
// Every live window, shown or hidden.
std::vector<Window*> LiveWindows();
// The names of the window's controls that the tab key visits, in that order.
std::vector<std::string> TabOrder(Window& w);
// The menu bar shown in the window, menu by menu: each menu's title, then its
// items, each as its text, or text, a tab and its shortcut ("終了\tCtrl+Q");
// "-" for a separator. Empty when the window shows no menu bar.
std::vector<std::vector<std::string>> MenuTexts(Window& w);

// The Qt widgets behind a window and a control.
QWidget* WidgetOf(Window& w);
QWidget* WidgetOf(RectControl& c);

// Saves a picture of the window as it is drawn to a PNG file; true on success.
bool Screenshot(Window& w, const std::filesystem::path& png);

// The hints a window manager reads for a window's frame on X11 (_MOTIF_WM_HINTS):
// which fields count, the functions it may offer and the decorations it may draw.
struct MotifHints {
  uint32_t flags = 0, functions = 0, decorations = 0;
  bool operator==(const MotifHints&) const = default;
};
std::ostream& operator<<(std::ostream& os, const MotifHints& h);
// The window's hints as the X server holds them now; nothing when the platform
// is not X11, the window has no native window yet, or it carries no hints.
std::optional<MotifHints> WindowManagerHints(Window& w);
// The names in one of the window's atom-list properties as the X server holds
// them now, such as WM_PROTOCOLS, or _NET_WM_ALLOWED_ACTIONS, which the window
// manager writes; nothing when the platform is not X11, the window has no
// native window yet, or it carries no such property.
std::optional<std::vector<std::string>> WindowAtoms(Window& w, const std::string& property);
// The name the running window manager gives itself on X11 (the _NET_WM_NAME of
// its _NET_SUPPORTING_WM_CHECK window); empty when none runs.
std::string WindowManagerName();

}  // namespace fw::testing
