#pragma once

// The program's entry and exit: starts the framework's runtime, creates the
// module arrays, has the framework run the start-up procedure (application
// object, menu bar, splash window), runs the event loop until the application
// quits, then releases what start-up created and shuts the runtime down.
namespace Installer {

// The program's main routine; returns the exit status of the runtime's shut-down.
int main();
// Creates the module arrays, every element empty.
void initialize();
// Runs start-up and the event loop; an exception that escapes them is
// reported as unhandled, and the routine returns as after a normal end.
void Main();
// The start-up procedure that the framework runs once as it initialises.
void Startup();
// The program has no document file types.
void InitFileTypes();
// Makes the application object and installs the menu bar.
void NewAppInstance();
// The program has no application menu handlers.
void ApplicationAddMenuHandlers();
// Opens the first window, the splash window.
void MakeDefaultView();
// Releases, in order, the framework's globals, the menu bar and the module globals.
void finalize();

}  // namespace Installer
