#pragma once
#include "framework/framework.h"

// The licence agreement screen: shows the font software licence agreement.
// "同意する" hands over to font selection and hides the screen; "同意しない"
// opens the abort confirmation over it.
class Mac_Licence_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Licence_Screen.Mac_Licence_Screen";
  explicit Mac_Licence_Screen(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const;
  Ref<TextArea> TextArea1() const;
  Ref<Label> Label2() const;
  Ref<PushButton> PushButton2() const;
  Ref<PushButton> PushButton1() const;

  void PushButton2_Action(PushButton& sender);
  void PushButton1_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Mac_Licence_Screen& Mac_Licence_Screen();
