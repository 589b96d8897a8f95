#include "install/Mac_Font_Show_Screen.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/FONT_Name_Set.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Target_Folder.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "system/OS_Check.h"

namespace {

const WindowRecord kWindow{
    .Placement = 2, .Width = 596, .Height = 428, .Frame = 4,
    .Title = "インストールするフォントの一覧",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

const ControlRow kControls[] = {
    {LabelRecord{.Name = "Label1", .Left = 59, .Top = 26, .Width = 452, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 0, .TabStop = true,
                 .Text = "インストールするフォントを選んでください。", .TextFont = "System",
                 .TextSize = 14, .Bold = true, .TextColor = RGB(0x00, 0x00, 0x00),
                 .Multiline = false}},
    {LabelRecord{.Name = "Label2", .Left = 64, .Top = 221, .Width = 301, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 1, .TabStop = true,
                 .Text = "つぎのフォントは、インストール済みです。", .TextFont = "System",
                 .TextSize = 13, .Bold = true, .TextColor = RGB(0x3F, 0x3F, 0x3F),
                 .Multiline = false}},
    {ListboxRecord{.Name = "Listbox1", .Left = 61, .Top = 64, .Width = 301, .Height = 134,
                   .LockLeft = true, .LockTop = true, .TabIndex = 2, .SelectionType = 1,
                   .TextSize = 12, .Bold = true},
     On(&Mac_Font_Show_Screen::Listbox1_Change)},
    {ListboxRecord{.Name = "Listbox2", .Left = 59, .Top = 245, .Width = 301, .Height = 137,
                   .LockLeft = true, .LockTop = true, .TabIndex = 3, .SelectionType = 0,
                   .TextSize = 12, .Bold = false}},
    {PushButtonRecord{.Name = "PushButton1", .Left = 410, .Top = 94, .Width = 140, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 4,
                      .Caption = "インストール", .Default = false, .TextSize = 12},
     On(&Mac_Font_Show_Screen::PushButton1_Action)},
    {PushButtonRecord{.Name = "PushButton2", .Left = 410, .Top = 145, .Width = 140, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 5, .Caption = "終了",
                      .Default = false, .TextSize = 12},
     On(&Mac_Font_Show_Screen::PushButton2_Action)},
};

}  // namespace

class Mac_Font_Show_Screen& Mac_Font_Show_Screen() {
  return SharedWindow<class Mac_Font_Show_Screen>();
}

void Mac_Font_Show_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Font_Show_Screen::CreateControls() { CreateControls0(); }
void Mac_Font_Show_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<Label> Mac_Font_Show_Screen::Label1() const { return ControlAs<Label>("Label1"); }
Ref<Label> Mac_Font_Show_Screen::Label2() const { return ControlAs<Label>("Label2"); }
Ref<Listbox> Mac_Font_Show_Screen::Listbox1() const { return ControlAs<Listbox>("Listbox1"); }
Ref<Listbox> Mac_Font_Show_Screen::Listbox2() const { return ControlAs<Listbox>("Listbox2"); }
Ref<PushButton> Mac_Font_Show_Screen::PushButton1() const {
  return ControlAs<PushButton>("PushButton1");
}
Ref<PushButton> Mac_Font_Show_Screen::PushButton2() const {
  return ControlAs<PushButton>("PushButton2");
}

// The installed-font scan: every catalogue font whose file stands in the fonts
// folder goes to the lower list, every other one to the upper list and to the
// to-install arrays, each list in catalogue order. An item under a font's name
// stands for the font only when it is a regular file that is not empty, or a
// link to one: a folder, an empty file or a dangling link there leaves the font
// to install, so that installing puts it right. Each font is listed once,
// whatever case variants of its name stand side by side. The folder is walked
// once, each item's name looked up among the catalogue's.
void Mac_Font_Show_Screen::Event_Open() {
  using namespace FONT_Name_Set;

  PushButton1()->Enabled(false);
  Ref<FolderItem> folder = GetFolderItem(Target_Folder::Target_Folder(), 0);
  Listbox1()->DeleteAllRows();
  Listbox2()->DeleteAllRows();

  // The installed name of each catalogue font, with its key.
  struct Wanted {
    CaseFold::Key key;
    std::string name;
  };
  std::vector<Wanted> wanted;
  for (int32_t j = 0; j <= OTF_Font_Suu - 1; ++j) {
    std::string name = OTF_FileName(j) + ".otf";
    wanted.push_back({CaseFold::KeyOf(name), std::move(name)});
  }
  std::vector<bool> found(wanted.size(), false);

  // A folder that cannot be named counts as empty: every font is still to install.
  for (int32_t k = 1; !wanted.empty() && !folder.IsNil() && k <= folder->Count(); ++k) {
    // The item itself is made only for a name that matches.
    const std::string_view name = folder->ItemName(k);
    const CaseFold::Key key = CaseFold::KeyOf(name);
    for (size_t j = 0; j < wanted.size(); ++j) {
      // Length follows links and is 0 for anything but a regular file.
      if (wanted[j].key == key && !found[j] && CaseFold::Same(name, wanted[j].name) && folder->Item(k)->Length() > 0)
        found[j] = true;
    }
    Yield();
  }

  int32_t n = 0;
  for (int32_t j = 0; j <= OTF_Font_Suu - 1 && static_cast<size_t>(j) < found.size(); ++j) {
    if (found[static_cast<size_t>(j)]) {
      Listbox2()->AddRow(OTF_FontName(j));
    } else {
      OTF_NewFileName(n) = OTF_FileName(j);
      OTF_NewFontName(n) = OTF_FontName(j);
      Listbox1()->AddRow(OTF_FontName(j));
      Listbox1()->CellBold(n, 0, true);
      ++n;
    }
    Yield();
  }
}

void Mac_Font_Show_Screen::Listbox1_Change(Listbox&) {
  using namespace FONT_Name_Set;

  // The upper list never holds more than 15 rows, so these elements take in every row.
  for (int32_t i = 0; i <= 25; ++i) {
    OTF_SelectFileName(i) = "";
    OTF_SelectFontName(i) = "";
    Yield();
  }

  int32_t count = 0;
  for (int32_t j = 0; j <= Listbox1()->ListCount() - 1; ++j) {
    if (Listbox1()->Selected(j)) {
      OTF_SelectFileName(j) = OTF_NewFileName(j);
      OTF_SelectFontName(j) = OTF_NewFontName(j);
      ++count;
      PushButton1()->Enabled(true);
    }
    if (count == 0) PushButton1()->Enabled(false);
    Yield();
  }
}

void Mac_Font_Show_Screen::PushButton1_Action(PushButton&) {
  if (OS_Error_Check::osCheck == 2 || OS_Error_Check::osCheck == 222) {
    Mac_Font_Install_Screen().Show();
    ::Mac_Font_Show_Screen().Close();
  }
}

void Mac_Font_Show_Screen::PushButton2_Action(PushButton&) {
  if (Target_Folder::g_install) {
    Mac_Thanks_Screen().Show();
    ::Mac_Font_Show_Screen().Close();
  } else {
    Mac_Cansel_Screen().Show();
  }
}
