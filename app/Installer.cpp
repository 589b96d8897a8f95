/*
 * Runs the program as one fixed sequence in main: runtime up, arrays created, start-up and event
 * loop, globals released, runtime down. Main hands Startup to the framework as a callback, so the
 * application object, the menu bar and the first window are requested before RuntimeRun is
 * reached. The arrays of FONT_Name_Set and INI are shared with the screens, so initialize has to
 * precede Startup and finalize has to follow the loop.
 */
#include "app/Installer.h"

#include <exception>

#include "app/App.h"
#include "app/MenuBar1.h"
#include "catalogue/FONT_Name_Set.h"
#include "framework/framework.h"
#include "install/INI.h"
#include "screens/Top_Screen.h"
#include "system/OS_Check.h"

namespace Installer {

int main() {
  RuntimeInit();
  initialize();
  Main();
  finalize();
  return RuntimeExit();
}

void initialize() {
  FONT_Name_Set::OTF_FileName = StringArray::Create(255);
  FONT_Name_Set::OTF_FontName = StringArray::Create(255);
  FONT_Name_Set::OTF_NewFileName = StringArray::Create(255);
  FONT_Name_Set::OTF_NewFontName = StringArray::Create(255);
  FONT_Name_Set::OTF_SelectFontName = StringArray::Create(255);
  FONT_Name_Set::OTF_SelectFileName = StringArray::Create(255);
  INI::CD_Title = StringArray::Create(16);
}

void Main() {
  try {
    RunFrameworkInitialization(Startup);
    RuntimeRun();
  } catch (...) {
    UnhandledException(std::current_exception());
  }
}

void Startup() {
  InitFileTypes();
  NewAppInstance();
  ApplicationAddMenuHandlers();
  MakeDefaultView();
}

void InitFileTypes() {}

void NewAppInstance() {
  class App* app = new class App;
  app->Constructor();
  app->MenuBar(MenuBar1());
  RuntimeRegisterAppObject(app);
}

void ApplicationAddMenuHandlers() {}

void MakeDefaultView() { Top_Screen(); }

void finalize() {
  RuntimeReleaseGlobals();
  // Once this is nil, a call of MenuBar1() would build a new bar, so nothing may ask for it from
  // here on.
  MenuBar1_implicitInstance = nullptr;
  FONT_Name_Set::OTF_FileName.Release();
  FONT_Name_Set::OTF_FontName.Release();
  FONT_Name_Set::OTF_NewFileName.Release();
  FONT_Name_Set::OTF_NewFontName.Release();
  FONT_Name_Set::OTF_SelectFontName.Release();
  FONT_Name_Set::OTF_SelectFileName.Release();
  FONT_Name_Set::ID_2.clear();
  OS_Check::Separator2.clear();
  OS_Check::Separator1.clear();
  INI::CD_Title.Release();
}

}  // namespace Installer
