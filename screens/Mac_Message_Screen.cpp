/*
 * Presents the opening page, with its thanks, the request to insert the disc and the copying
 * notice, and sends the user on to the agreement or to the abort dialog. The page is built from
 * constant tables: Layout applies the window record, CreateControls the rows. Both button handlers
 * work through other screens' shared instances, and moving on hides this window where aborting
 * leaves it in view. The accessors depend on the row names, not on row order or TabIndex.
 */
#include "screens/Mac_Message_Screen.h"

#include "resources/texts.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Pictures.h"

namespace {

// The labels and buttons are locked to the left and top, so they stay put when the window is
// resized. At the starting width of 596, Label1 and 次へ share a right edge at 560 (401 + 159 and
// 471 + 89), leaving a margin of 36.
const WindowRecord kWindow{
    .Placement = 0, .Width = 596, .Height = 429, .Frame = 4,
    .Title = "OpenType Font",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

// The labels' records carry no tab stop, so theirs stays the framework's.
const ControlRow kControls[] = {
    {LabelRecord{.Name = "Label1", .Left = 401, .Top = 40, .Width = 159, .Height = 23,
                 .LockLeft = true, .LockTop = true, .TabIndex = 0,
                 .Text = "OpenType Font", .TextFont = "System", .TextSize = 18, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {LabelRecord{.Name = "Label2", .Left = 50, .Top = 97, .Width = 520, .Height = 25,
                 .LockLeft = true, .LockTop = true, .TabIndex = 1,
                 .Text = "この度は「ソラニカ」をご購入いただき、誠にありがとうございます。",
                 .TextFont = "System", .TextSize = 13, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {LineRecord{.Name = "Line2", .Index = kNoControlArray, .Top = 120, .Left = 53, .Width = 100,
                .Height = 50, .X1 = 53, .X2 = 550, .Y1 = 120, .Y2 = 120, .TabPanelIndex = 0,
                .Visible = true, .BorderWidth = 1, .LineColor = RGB(0x00, 0x00, 0x00),
                .InitialParent = "Label2"}},
    {ImageWellRecord{.Name = "ImageWell1", .Index = kNoControlArray, .Left = 43, .Top = 275,
                     .Width = 63, .Height = 62, .LockLeft = true, .LockTop = true,
                     .LockRight = false, .LockBottom = false, .TabPanelIndex = 0, .TabIndex = 4,
                     .TabStop = true, .InitialParent = "", .Visible = true, .HelpTag = "",
                     .AutoDeactivate = true, .Enabled = true, .Image = mark}},
    {LabelRecord{.Name = "Label4", .Left = 115, .Top = 318, .Width = 113, .Height = 25,
                 .LockLeft = true, .LockTop = true, .TabIndex = 5,
                 .Text = "NO COPY", .TextFont = "System", .TextSize = 18, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
    {LabelRecord{.Name = "Label5", .Left = 42, .Top = 346, .Width = 242, .Height = 53,
                 .LockLeft = true, .LockTop = true, .TabIndex = 6,
                 .Text = texts::kWelcomeNotice, .TextFont = "System", .TextSize = 11,
                 .Bold = false, .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
    {LabelRecord{.Name = "Label6", .Left = 50, .Top = 24, .Width = 333, .Height = 50,
                 .LockLeft = true, .LockTop = true, .TabIndex = 7,
                 .Text = "HOLMVERA", .TextFont = "Times", .TextSize = 34, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {PushButtonRecord{.Name = "PushButton1", .Left = 471, .Top = 379, .Width = 89, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 8,
                      .Caption = "次へ", .Default = true, .TextSize = 12},
     On(&Mac_Message_Screen::PushButton1_Action)},
    {PushButtonRecord{.Name = "PushButton2", .Left = 363, .Top = 379, .Width = 90, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 9,
                      .Caption = "中止", .Default = false, .TextSize = 12},
     On(&Mac_Message_Screen::PushButton2_Action)},
    {LabelRecord{.Name = "Label7", .Left = 50, .Top = 182, .Width = 520, .Height = 49,
                 .LockLeft = true, .LockTop = true, .TabIndex = 10,
                 .Text = "●このインストーラを実行する前に、必ずCDドライブに、\r"
                         "　「ソラニカ」CDディスクをセットしてください。",
                 .TextFont = "System", .TextSize = 14, .Bold = false,
                 .TextColor = RGB(0xBB, 0x03, 0x03), .Multiline = true}},
};

}  // namespace

// Since this function hides the type of the same name, the type has to be written with class, both
// as the return type and as the template argument.
class Mac_Message_Screen& Mac_Message_Screen() { return SharedWindow<class Mac_Message_Screen>(); }

void Mac_Message_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Message_Screen::CreateControls() { CreateControls0(); }
void Mac_Message_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<Label> Mac_Message_Screen::Label1() const { return ControlAs<Label>("Label1"); }
Ref<Label> Mac_Message_Screen::Label2() const { return ControlAs<Label>("Label2"); }
// Y1 and Y2 are both 120, so the line is horizontal, running 497 units from X 53 to 550. It falls
// just inside the lower edge of Label2's box, which ends at 97 + 25 = 122, so moving one calls for
// moving the other.
Ref<Line> Mac_Message_Screen::Line2() const { return ControlAs<Line>("Line2"); }
// The well ends at 43 + 63 = 106 across and 275 + 62 = 337 down. Label4 starts at 115 and Label5
// at 346, so a larger well would soon run into them: the gap is 9 each way.
Ref<ImageWell> Mac_Message_Screen::ImageWell1() const { return ControlAs<ImageWell>("ImageWell1"); }
// No row is named Label3; the gap does no harm because lookup goes by the exact name.
Ref<Label> Mac_Message_Screen::Label4() const { return ControlAs<Label>("Label4"); }
Ref<Label> Mac_Message_Screen::Label5() const { return ControlAs<Label>("Label5"); }
Ref<Label> Mac_Message_Screen::Label6() const { return ControlAs<Label>("Label6"); }
Ref<PushButton> Mac_Message_Screen::PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
Ref<PushButton> Mac_Message_Screen::PushButton2() const { return ControlAs<PushButton>("PushButton2"); }
// This row comes last in the table but sits in the middle of the page, at Top 182. Its second line
// opens with a full-width space, which sets the text under the words after the bullet instead of
// under the bullet.
Ref<Label> Mac_Message_Screen::Label7() const { return ControlAs<Label>("Label7"); }

// The :: is needed for this screen's own name, which inside a member means the class.
// Mac_Licence_Screen is not hidden in that way, so its plain name finds the function.
void Mac_Message_Screen::PushButton1_Action(PushButton&) {
  // The agreement is on view before the welcome screen goes.
  Mac_Licence_Screen().Show();
  ::Mac_Message_Screen().Hide();
}

// This window is not hidden, so いいえ in the dialog brings the user back to it. Show also brings
// back a dialog that an earlier いいえ left live but hidden.
void Mac_Message_Screen::PushButton2_Action(PushButton&) { Mac_Cansel_Screen().Show(); }
