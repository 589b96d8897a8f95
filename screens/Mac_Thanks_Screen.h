#pragma once
#include "framework/framework.h"

// The last screen of a run that installed fonts: asks for a restart and for
// user registration. "了解" quits.
class Mac_Thanks_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Thanks_Screen.Mac_Thanks_Screen";
  explicit Mac_Thanks_Screen(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const;
  Ref<Label> Label3() const;
  Ref<Label> Label4() const;
  Ref<Label> Label5() const;
  Ref<PushButton> PushButton1() const;
  Ref<Label> Label2() const;

  void PushButton1_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Mac_Thanks_Screen& Mac_Thanks_Screen();
