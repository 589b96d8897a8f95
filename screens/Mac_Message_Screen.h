#pragma once
#include "framework/framework.h"

// The welcome screen: thanks the buyer, asks for the disc to be in the drive
// and carries the notice of the product's legal protection. "次へ" leads on to
// the licence agreement, "中止" to the abort confirmation.
class Mac_Message_Screen : public Window {
 public:
  static constexpr const char* kClassName = "Mac_Message_Screen.Mac_Message_Screen";
  explicit Mac_Message_Screen(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const;
  Ref<Label> Label2() const;
  Ref<Line> Line2() const;
  Ref<ImageWell> ImageWell1() const;
  Ref<Label> Label4() const;
  Ref<Label> Label5() const;
  Ref<Label> Label6() const;
  Ref<PushButton> PushButton1() const;
  Ref<PushButton> PushButton2() const;
  Ref<Label> Label7() const;

  void PushButton1_Action(PushButton& sender);
  void PushButton2_Action(PushButton& sender);

 protected:
  void Layout() override;
  void CreateControls() override;

 private:
  void CreateControls0();
};

// The shared instance: built, and shown, when none is live.
class Mac_Message_Screen& Mac_Message_Screen();
