#pragma once
#include "framework/framework.h"

// The screen on which the user picks the fonts of the found volume to install:
// the fonts still to install in the upper list, those already in the fonts
// folder in the lower one.
class Mac_Font_Show_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Font_Show_Screen.Mac_Font_Show_Screen";
  explicit Mac_Font_Show_Screen(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const;
  Ref<Label> Label2() const;
  Ref<Listbox> Listbox1() const;
  Ref<Listbox> Listbox2() const;
  Ref<PushButton> PushButton1() const;
  Ref<PushButton> PushButton2() const;

  void Listbox1_Change(Listbox& sender);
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
class Mac_Font_Show_Screen& Mac_Font_Show_Screen();
