#pragma once
#include "framework/framework.h"

// The unsupported-system notice, opened over the splash window on any system
// older than Mac OS X 10.7 or whose version cannot be read. Its only button quits.
class Mac_Error_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Error_Screen.Mac_Error_Screen";
  explicit Mac_Error_Screen(WindowKey) : Window(kClassName) {}

  Ref<PushButton> PushButton1() const;
  Ref<Label> StaticText1() const;
  Ref<Label> StaticText11() const;

  void PushButton1_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;
  void Event_Open() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Mac_Error_Screen& Mac_Error_Screen();
