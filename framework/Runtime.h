#pragma once
// The application object, the runtime's start and end, the event loop, quitting,
// the background-task yield, message boxes and the system query.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "framework/Ref.h"

class MenuBar;
class PushButton;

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
// on SIGTERM, SIGINT and SIGHUP quit the program as its quit item does; a
// second one of them ends it at once, killed by that signal.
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

// The background-task yield for long loops: keeps windows painting and the
// menu bar and close boxes working. While it yields, the user's clicks
// and keys reach only the menu bar and the way out the running handler offers
// (see OfferWayOut); every other one is dropped, so that no handler starts
// inside another, nor inside itself. A timer that comes due meanwhile fires
// once the handler has returned. It really processes events only every few
// milliseconds, so a tight loop may call it freely. Raises Abandoned (see above).
void Yield();

// Names the button that stops the running handler's work: while the handler
// yields, until it returns, that button takes the user's clicks, and keys once
// it has the focus. Its own handler, and any other that runs inside this one,
// starts with no way out. Outside an event handler it does nothing.
void OfferWayOut(const Ref<PushButton>& button);

// Shows text in a modal message box; returns once it has been dismissed.
// A carriage return starts a new line.
void MsgBox(const std::string& text);

namespace System {
// Asks the system about a selector ("sysv": the system version, one hex digit
// per decimal digit, 0x1070 for 10.7.0). True with the answer in response, or false.
bool Gestalt(const std::string& selector, int32_t& response);
}  // namespace System
