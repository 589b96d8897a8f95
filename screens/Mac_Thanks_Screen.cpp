/*
 * Describes the closing window of an install run as constant tables and hands them to the
 * framework. Layout applies the window record, and CreateControls builds the controls from the
 * rows, where a row may also bind a handler to its control. The accessors look the finished
 * controls up by name, so the Name in a row and the string in its accessor have to stay the same.
 * The one button ends the program.
 */
#include "screens/Mac_Thanks_Screen.h"

namespace {

// The controls are placed by fixed numbers that must fit this size: the button ends at 464 + 93 =
// 557 of 596 across and at 376 + 20 = 396 of 428 down.
const WindowRecord kWindow{
    .Placement = 0, .Width = 596, .Height = 428, .Frame = 4,
    .Title = "インストールの終了",
    .MenuBarVisible = true, .CloseButton = true, .Resizeable = true,
    .LiveResize = true, .MinimizeButton = true,
};

// Label2 stands last although its TabIndex is 1 and its Top of 75 puts it right under Label1 at
// 44, so the row order is not the reading order. Within a text, \r starts a new line.
const ControlRow kControls[] = {
    {LabelRecord{.Name = "Label1", .Left = 47, .Top = 44, .Width = 400, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 0, .TabStop = true,
                 .Text = "フォントをインストールした場合は、",
                 .TextFont = "System", .TextSize = 16, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
    {LabelRecord{.Name = "Label3", .Left = 46, .Top = 179, .Width = 424, .Height = 24,
                 .LockLeft = true, .LockTop = true, .TabIndex = 2, .TabStop = true,
                 .Text = "●ユーザー登録を行っていただきますようお願いいたします。",
                 .TextFont = "System", .TextSize = 12, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {LabelRecord{.Name = "Label4", .Left = 47, .Top = 220, .Width = 423, .Height = 76,
                 .LockLeft = true, .LockTop = true, .TabIndex = 3, .TabStop = true,
                 .Text = "ユーザー登録は、パッケージに同梱のハガキにてお願いいたします。\r"
                         "\r"
                         "ユーザー登録が無い場合は、弊社よりのサポートが受けられませんので、\r"
                         "あらかじめご了承いただけますようお願いいたします。",
                 .TextFont = "System", .TextSize = 12, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
    {LabelRecord{.Name = "Label5", .Left = 47, .Top = 353, .Width = 360, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 4, .TabStop = true,
                 .Text = "今後とも弊社製品をよろしくお願いいたします。",
                 .TextFont = "System", .TextSize = 12, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = false}},
    {PushButtonRecord{.Name = "PushButton1", .Left = 464, .Top = 376, .Width = 93, .Height = 20,
                      .LockLeft = true, .LockTop = true, .TabIndex = 5,
                      .Caption = "了解", .Default = false, .TextSize = 12, .Bold = false},
     On(&Mac_Thanks_Screen::PushButton1_Action)},
    {LabelRecord{.Name = "Label2", .Left = 47, .Top = 75, .Width = 400, .Height = 20,
                 .LockLeft = true, .LockTop = true, .TabIndex = 1, .TabStop = true,
                 .Text = "コンピューターを再起動してください。",
                 .TextFont = "System", .TextSize = 16, .Bold = true,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
};

}  // namespace

// The function shares its name with the class and hides it, so the type has to be written with the
// word class in front.
class Mac_Thanks_Screen& Mac_Thanks_Screen() { return SharedWindow<class Mac_Thanks_Screen>(); }

void Mac_Thanks_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Thanks_Screen::CreateControls() { CreateControls0(); }
void Mac_Thanks_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<Label> Mac_Thanks_Screen::Label1() const { return ControlAs<Label>("Label1"); }
Ref<Label> Mac_Thanks_Screen::Label3() const { return ControlAs<Label>("Label3"); }
Ref<Label> Mac_Thanks_Screen::Label4() const { return ControlAs<Label>("Label4"); }
Ref<Label> Mac_Thanks_Screen::Label5() const { return ControlAs<Label>("Label5"); }
Ref<PushButton> Mac_Thanks_Screen::PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
Ref<Label> Mac_Thanks_Screen::Label2() const { return ControlAs<Label>("Label2"); }

// Zero becomes the exit status of the whole run.
void Mac_Thanks_Screen::PushButton1_Action(PushButton&) { Quit(0); }
