#pragma once
#include "framework/framework.h"

// The dialog that asks whether to abort the installation. "はい" quits;
// "いいえ" hides the dialog and the screen beneath it carries on.
class Mac_Cansel_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Cansel_Screen.Mac_Cansel_Screen";
  explicit Mac_Cansel_Screen(WindowKey) : Window(kClassName) {}

  Ref<PushButton> PushButton1() const;
  Ref<PushButton> PushButton2() const;
  Ref<Label> StaticText1() const;

  void PushButton1_Action(PushButton& sender);
  void PushButton2_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;
  void Event_Open() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Mac_Cansel_Screen& Mac_Cansel_Screen();
