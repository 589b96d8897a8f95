#pragma once
// The application object, the runtime's start and end, the event loop, quitting,
// the background-task yield, message boxes and the system query.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "framework/Ref.h"

class MenuBar;

// The application; one object exists while the program runs.
class Application {
 public:
  Application();
  virtual ~Application();
  virtual void Constructor() {}

  // The menu bar every window with a visible menu bar shows.
  void MenuBar(Ref<::MenuBar> bar);
  Ref<::MenuBar> MenuBar() const;
};

// Thrown by Yield once the program is quitting, or the window whose handler is
// running has been closed: the handler stops there. The framework catches it
// where it called the handler; nothing is reported.
struct Abandoned {};

// Starts the runtime (the Qt application, unless one exists already). From then
// on SIGTERM, SIGINT and SIGHUP quit the program as its quit item does.
void RuntimeInit();
// Releases the framework's own globals: closes and destroys every window and
// drops the menu bar. RuntimeExit does it too, for what is left.
void RuntimeReleaseGlobals();
// Ends it: removes the temporary folder and releases what RuntimeInit made.
// Returns the exit status: the code given to Quit, 1 after an unhandled exception.
int RuntimeExit();
// Runs startup once, as part of the framework's initialisation, before any window event.
void RunFrameworkInitialization(const std::function<void()>& startup);
// Takes the application object.
void RuntimeRegisterAppObject(Application* app);
Application* App();
// Runs the event loop until the application quits. An exception that escaped a
// handler ends the loop and is raised again from here.
void RuntimeRun();
// Reports an exception that nothing handled: on standard error and, where a
// display exists, in a message box. The exit status becomes 1.
void UnhandledException(std::exception_ptr e);

// Asks the application to quit with the exit code; the event loop ends once the
// running handler returns.
void Quit(int32_t code = 0);
bool Quitting();

// The background-task yield for long loops: keeps windows painting and timers
// running. While a button's handler yields, the user's clicks and keys reach
// its window (so its cancel button can act, and a handler of that window may
// run inside the yield); those to every other window, and all of them while
// any other handler yields, wait until the handler returns. It
// really processes events only every few milliseconds, so a tight loop may call
// it freely. Raises Abandoned (see above).
void Yield();

// Shows text in a modal message box; returns once it has been dismissed.
// A carriage return starts a new line.
void MsgBox(const std::string& text);

namespace System {
// Asks the system about a selector ("sysv": the system version, one hex digit
// per decimal digit, 0x1070 for 10.7.0). True with the answer in response, or false.
bool Gestalt(const std::string& selector, int32_t& response);
}  // namespace System
