#include "install/Mac_Font_Install_Screen.h"

#include <string>

#include "catalogue/FONT_Name_Set.h"
#include "install/INI.h"
#include "install/Mac_Font_Show_Screen.h"
#include "install/Target_Folder.h"
#include "system/OS_Check.h"

namespace {

const WindowRecord kWindow{
    .Placement = 0, .Width = 515, .Height = 325, .Frame = 4,
    .Title = "インストール",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

const ControlRow kControls[] = {
    {ProgressBarRecord{.InitialParent = "", .Maximum = 100, .Value = 0, .Enabled = true,
                       .AutoDeactivate = true, .HelpTag = "", .Visible = true,
                       .TabPanelIndex = 0, .LockBottom = false, .LockRight = false,
                       .LockTop = true, .LockLeft = true, .Height = 23, .Width = 427, .Top = 43,
                       .Left = 48, .Index = kNoControlArray, .Name = "ProgressBar1",
                       .TabIndex = 0, .TabStop = true}},
    {ListboxRecord{.Name = "Listbox1", .Left = 51, .Top = 131, .Width = 279, .Height = 153,
                   .LockLeft = true, .LockTop = true, .TabIndex = 0, .SelectionType = 0,
                   .Bold = true}},
    {PushButtonRecord{.Name = "PushButton1", .Left = 376, .Top = 180, .Width = 106,
                      .Height = 21, .LockLeft = true, .LockTop = true, .TabIndex = 1,
                      .Caption = "キャンセル", .Default = false, .TextSize = 12},
     On(&Mac_Font_Install_Screen::PushButton1_Action)},
    {PushButtonRecord{.Name = "PushButton2", .Left = 376, .Top = 131, .Width = 106,
                      .Height = 21, .LockLeft = true, .LockTop = true, .TabIndex = 2,
                      .Caption = "実行", .Default = true, .TextSize = 12},
     On(&Mac_Font_Install_Screen::PushButton2_Action)},
    {LabelRecord{.Name = "Label1", .Left = 51, .Top = 78, .Width = 361, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 3, .TabStop = true, .Text = "",
                 .TextFont = "System", .TextSize = 14, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
};

std::string DiscMissing() { return "インストーラCDが" + Chr(13) + "正しくセットされていません。"; }
const char* const kCannotInstall = "フォントのインストールができません。";

// Deletes the temporary copy of a font however its install ends: finished,
// failed, or stopped at a yield because the window closed or the program quits.
class TemporaryCopy {
 public:
  TemporaryCopy() = default;
  TemporaryCopy(const TemporaryCopy&) = delete;
  TemporaryCopy& operator=(const TemporaryCopy&) = delete;
  ~TemporaryCopy() { Remove(); }

  void Track(Ref<FolderItem> item) { item_ = std::move(item); }
  void Remove() noexcept {
    try {
      if (!item_.IsNil() && item_->Exists()) item_->Delete();
    } catch (...) {
      // Unwinding already; a copy that cannot be removed must not end the program.
    }
    item_ = nullptr;
  }

 private:
  Ref<FolderItem> item_;
};

// The copy could not be written where it goes (no room, no permission,
// something in the way): the fault is not the disc's.
bool WriteFailed(int32_t code) {
  return code == kFileAccessDenied || code == kFileDiskFull || code == kFileInTheWay || code == kFileNoFolder ||
         code == kFileWriteFailed;
}

// The file stands at the item, whole.
bool StandsWhole(const Ref<FolderItem>& item, int64_t length) {
  return !item.IsNil() && item->Exists() && !item->Directory() && item->Length() == length;
}

}  // namespace

class Mac_Font_Install_Screen& Mac_Font_Install_Screen() {
  return SharedWindow<class Mac_Font_Install_Screen>();
}

void Mac_Font_Install_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Font_Install_Screen::CreateControls() { CreateControls0(); }
void Mac_Font_Install_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<ProgressBar> Mac_Font_Install_Screen::ProgressBar1() const {
  return ControlAs<ProgressBar>("ProgressBar1");
}
Ref<Listbox> Mac_Font_Install_Screen::Listbox1() const { return ControlAs<Listbox>("Listbox1"); }
Ref<PushButton> Mac_Font_Install_Screen::PushButton1() const {
  return ControlAs<PushButton>("PushButton1");
}
Ref<PushButton> Mac_Font_Install_Screen::PushButton2() const {
  return ControlAs<PushButton>("PushButton2");
}
Ref<Label> Mac_Font_Install_Screen::Label1() const { return ControlAs<Label>("Label1"); }

void Mac_Font_Install_Screen::Event_Open() {
  using namespace FONT_Name_Set;

  Listbox1()->DeleteAllRows();
  Label1()->Text("インストールを開始します。");
  for (int32_t i = 0; i <= OTF_Font_Suu - 1; ++i) {
    if (!OTF_SelectFileName(i).empty()) Listbox1()->AddRow(OTF_SelectFontName(i));
    Yield();
  }
}

void Mac_Font_Install_Screen::PushButton1_Action(PushButton&) {
  Mac_Font_Show_Screen().Show();
  ::Mac_Font_Install_Screen().Close();
}

// The install loop: each selected font, in catalogue order, is copied from
// the disc into the temporary folder and from there into the fonts folder as
// "<file name>.otf". The first font that cannot be read from the disc (the
// disc message), or cannot be written into the temporary folder or placed in
// the fonts folder (the red text), ends the run; the fonts placed before it
// stay.
void Mac_Font_Install_Screen::PushButton2_Action(PushButton&) {
  using namespace FONT_Name_Set;

  PushButton2()->Enabled(false);
  OfferWayOut(PushButton1());  // キャンセル stops the run while it copies

  int32_t n = 0;
  for (int32_t j = 0; j <= OTF_Font_Suu - 1; ++j) {
    if (!OTF_SelectFileName(j).empty()) ++n;
    Yield();
  }

  const auto cannotInstall = [this] {
    Label1()->TextColor(RGB(200, 0, 0));
    Label1()->Text(kCannotInstall);
  };

  for (int32_t j = 0; j <= OTF_Font_Suu - 1; ++j) {
    const std::string name = OTF_SelectFileName(j);
    if (!name.empty()) {
      const int32_t volume = INI::CD_Check_Num;
      const std::string& sep = OS_Check::Separator2;
      Ref<FolderItem> disc = GetFolderItem(
          INI::CD_Title(volume) + sep + "fonts" + sep + "vol" + Str(volume) + sep + name, 0);
      if (disc.IsNil() || !disc->Exists()) {
        MsgBox(DiscMissing());
        return;
      }

      Progres_Bar(n);

      Ref<FolderItem> temporary = SpecialFolder::Temporary();
      Ref<FolderItem> temporaryFolder =
          temporary.IsNil() ? nullptr : GetFolderItem(temporary->AbsolutePath(), 0);
      if (temporaryFolder.IsNil()) {
        cannotInstall();
        return;
      }
      const std::string temporaryFolderPath = temporaryFolder->AbsolutePath();

      TemporaryCopy copyGuard;
      Ref<FolderItem> copy = GetFolderItem(temporaryFolderPath + name, 0);
      if (copy.IsNil()) {
        cannotInstall();
        return;
      }
      copyGuard.Track(copy);
      // Taken before the copy: the disc may be gone by the time the copies are checked.
      const int64_t length = disc->Length();
      if (length == 0) {
        MsgBox(DiscMissing());  // an empty file is no font: nothing is placed
        return;
      }
      disc->CopyFileTo(temporaryFolder);
      if (WriteFailed(disc->LastErrorCode())) {
        copyGuard.Remove();
        cannotInstall();
        return;
      }
      if (disc->LastErrorCode() != kFileNoError || !StandsWhole(copy, length)) {
        copyGuard.Remove();  // gone before the box waits for the user
        MsgBox(DiscMissing());
        return;
      }

      const std::string fontsPath = Target_Folder::Target_Folder();
      Ref<FolderItem> fonts = GetFolderItem(fontsPath, 0);
      Ref<FolderItem> installed = GetFolderItem(fontsPath + name + ".otf", 0);
      const bool fontsReady = !fonts.IsNil() && fonts->Directory() && !installed.IsNil() &&
                              !installed->Directory();
      if (!fontsReady) {
        cannotInstall();
        return;
      }
      copy->CopyFileTo(installed);
      if (copy->LastErrorCode() != kFileNoError || !StandsWhole(installed, length)) {
        cannotInstall();
        return;
      }
      Target_Folder::g_install = true;
    }
    Yield();
  }

  Progres_Bar(n);
  Label1()->Text("フォントのインストールが正常終了いたしました。");
  PushButton1()->Caption("完了");
}

void Mac_Font_Install_Screen::Progres_Bar(int32_t n) {
  if (OS_Error_Check::osCheck == 2 || OS_Error_Check::osCheck == 222) {
    ProgressBar1()->Maximum(250 * n);
    const int32_t step =
        CInt32(static_cast<double>(ProgressBar1()->Maximum()) / static_cast<double>(n + 1));
    for (int32_t k = 0; k <= step; ++k) {
      Refresh(true);
      ProgressBar1()->Value(ProgressBar1()->Value() + 1);
      Yield();
    }
  }
}
