#pragma once
#include "framework/framework.h"

// The screen that installs the selected fonts from the volume disc into the
// fonts folder, with a progress bar and a status text.
class Mac_Font_Install_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Font_Install_Screen.Mac_Font_Install_Screen";
  explicit Mac_Font_Install_Screen(WindowKey) : Window(kClassName) {}

  Ref<ProgressBar> ProgressBar1() const;
  Ref<Listbox> Listbox1() const;
  Ref<PushButton> PushButton1() const;
  Ref<PushButton> PushButton2() const;
  Ref<Label> Label1() const;

  void PushButton1_Action(PushButton& sender);
  void PushButton2_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;
  void Event_Open() override;

 private:
  void CreateControls0();
  // Moves the bar on by one share of the n selected fonts.
  void Progres_Bar(int32_t n);
};

// The shared instance: built, and shown, when none is live.
class Mac_Font_Install_Screen& Mac_Font_Install_Screen();
