#include "screens/Top_Screen.h"

#include "screens/Mac_Error_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Pictures.h"
#include "system/OS_Check.h"

namespace {

const WindowRecord kWindow{
    .Placement = 0, .Width = 600, .Height = 450, .Frame = 4,
    .Title = "OpenType",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

const ControlRow kControls[] = {
    {TimerRecord{.Name = "Timer1", .Mode = 1, .Period = 3000}, On(&Top_Screen::Timer1_Action)},
};

}  // namespace

class Top_Screen& Top_Screen() { return SharedWindow<class Top_Screen>(); }

void Top_Screen::Layout() {
  // The backdrop comes first, so that it is in place when the window comes into view.
  Backdrop(Quorrel());
  ApplyRecord(kWindow);
}
void Top_Screen::CreateControls() { CreateControls0(); }
void Top_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<Timer> Top_Screen::Timer1() const { return ControlAs<Timer>("Timer1"); }

void Top_Screen::Timer1_Action(Timer&) {
  OS_Error_Check::osCheck = OS_Check::OS_Check();
  if (OS_Error_Check::osCheck == 222) {
    // The welcome screen is on view before the splash goes.
    Mac_Message_Screen().Show();
    ::Top_Screen().Hide();
  } else {
    Mac_Error_Screen().Show();
  }
}
