/*
 * Puts the agreement text in a scrolling area between two labels and lets the user accept or
 * refuse it. Accepting starts font selection and then hides this window; refusing opens the shared
 * abort dialog and leaves this window as it is. The layout is held in constant tables, and the two
 * button rows name the handlers that carry control onward.
 */
#include "screens/Mac_Licence_Screen.h"

#include "install/Font_Select_Start.h"
#include "resources/texts.h"
#include "screens/Mac_Cansel_Screen.h"

namespace {

// The window can be resized, but the text area is locked to the left and top and not to the right
// or bottom, so it keeps its 580 by 240 size instead of growing with the window.
const WindowRecord kWindow{
    .Placement = 2, .Width = 620, .Height = 430, .Frame = 1,
    .Title = "フォントソフトウェア使用許諾契約書",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

// The labels' records carry no tab stop, so theirs stays the framework's.
const ControlRow kControls[] = {
    {LabelRecord{.Name = "Label1", .Left = 23, .Top = 20, .Width = 554, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 0,
                 .Text = "以下のフォントソフトウェア使用許諾契約書をお読みください。",
                 .TextFont = "System", .TextSize = 14, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {TextAreaRecord{.Name = "TextArea1", .Index = kNoControlArray,
                    .Left = 21, .Top = 52, .Width = 580, .Height = 240,
                    .LockLeft = true, .LockTop = true, .LockRight = false, .LockBottom = false,
                    .TabPanelIndex = 0, .TabIndex = 1, .TabStop = true, .Border = true,
                    .Multiline = true, .ScrollbarHorizontal = false, .ScrollbarVertical = true,
                    .Styled = true, .UseFocusRing = true, .TextColor = RGB(0x00, 0x00, 0x00),
                    .BackColor = RGB(0xFF, 0xFF, 0xFF), .Enabled = true, .Format = "",
                    .Visible = true, .HelpTag = "", .AutoDeactivate = true,
                    .HideSelection = true, .TextFont = "System", .TextSize = 12, .TextUnit = 0,
                    .Bold = false, .Italic = false, .Underline = false,
                    .Text = texts::kLicenceAgreement, .Mask = "", .ReadOnly = false,
                    .LimitText = 0, .AcceptTabs = false, .Alignment = 0,
                    .AutomaticallyCheckSpelling = true, .DataSource = "", .DataField = ""}},
    {LabelRecord{.Name = "Label2", .Left = 23, .Top = 320, .Width = 540, .Height = 54,
                 .LockLeft = true, .LockTop = true, .TabIndex = 2,
                 .Text = "このフォントソフトウェア使用許諾契約書に同意する場合は"
                         "「同意する」をクリックしてください。\r"
                         "同意されない場合は、「同意しない」をクリックして"
                         "インストーラを終了してください。\r"
                         "同意されない場合は、ソラニカは使用できません。",
                 .TextFont = "System", .TextSize = 12, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
    {PushButtonRecord{.Name = "PushButton2", .Left = 368, .Top = 386, .Width = 87, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 4,
                      .Caption = "同意しない", .Default = false, .TextSize = 12},
     On(&Mac_Licence_Screen::PushButton2_Action)},
    {PushButtonRecord{.Name = "PushButton1", .Left = 476, .Top = 386, .Width = 89, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 3,
                      .Caption = "同意する", .Default = true, .TextSize = 12},
     On(&Mac_Licence_Screen::PushButton1_Action)},
};

}  // namespace

class Mac_Licence_Screen& Mac_Licence_Screen() { return SharedWindow<class Mac_Licence_Screen>(); }

void Mac_Licence_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Licence_Screen::CreateControls() { CreateControls0(); }
// Row order is not tab order: the row for 同意しない comes first with TabIndex 4, while 同意する follows
// with TabIndex 3.
void Mac_Licence_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<Label> Mac_Licence_Screen::Label1() const { return ControlAs<Label>("Label1"); }
Ref<TextArea> Mac_Licence_Screen::TextArea1() const { return ControlAs<TextArea>("TextArea1"); }
// Five literals are joined into one string here, with \r after the second and the fourth, so the
// text has three lines before any wrapping.
Ref<Label> Mac_Licence_Screen::Label2() const { return ControlAs<Label>("Label2"); }
Ref<PushButton> Mac_Licence_Screen::PushButton2() const { return ControlAs<PushButton>("PushButton2"); }
Ref<PushButton> Mac_Licence_Screen::PushButton1() const { return ControlAs<PushButton>("PushButton1"); }

// Show is needed although the accessor shows a newly built dialog: after いいえ the dialog is live
// but hidden, so a second refusal would otherwise bring up nothing.
void Mac_Licence_Screen::PushButton2_Action(PushButton&) { Mac_Cansel_Screen().Show(); }

// The leading :: reaches the function that returns the shared window; inside a member the plain
// name would mean the class itself. Hiding, unlike closing, keeps the instance and its controls.
void Mac_Licence_Screen::PushButton1_Action(PushButton&) {
  // The selection screen has opened, and done its own opening work, before this one goes.
  Font_Select_Start();
  ::Mac_Licence_Screen().Hide();
}
