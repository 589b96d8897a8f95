#pragma once
#include "framework/framework.h"

// The splash window, the installer's first window. Its timer fires once, three
// seconds after the window is built, and runs the system-version check: on a
// supported system the welcome screen follows and the splash hides; on any
// other the unsupported-system notice opens over it.
class Top_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Top_Screen.Top_Screen";
  explicit Top_Screen(WindowKey) : Window(kClassName) {}

  Ref<Timer> Timer1() const;

  void Timer1_Action(Timer& sender);

 protected:
  void Layout() override;
  void CreateControls() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Top_Screen& Top_Screen();
