/*
 * Shows a fixed notice whose single button ends the program through Quit(0), with no handler that
 * leads back to the screen beneath. The window record and the control rows are constants, which
 * Layout and CreateControls hand to the framework as they stand. The button's handler is bound in
 * its row, so the row and the method must keep matching signatures.
 */
#include "screens/Mac_Error_Screen.h"

namespace {

// Close, resize and minimise are off, so the frame gives no way to dismiss the notice and leave
// the program running.
const WindowRecord kWindow{
    .Placement = 0, .Width = 330, .Height = 280, .Frame = 4,
    .Title = "インストール中断の確認",
    .MenuBarVisible = false, .CloseButton = false, .Resizeable = false,
    .LiveResize = false, .MinimizeButton = false,
};

const ControlRow kControls[] = {
    {PushButtonRecord{.Name = "PushButton1", .Left = 234, .Top = 229, .Width = 69, .Height = 20,
                      .LockLeft = false, .LockTop = false, .TabIndex = 0, .TabStop = true,
                      .Caption = "終了", .Default = true, .TextSize = 12, .TextUnit = 0},
     On(&Mac_Error_Screen::PushButton1_Action)},
    {LabelRecord{.Name = "StaticText1", .Left = 41, .Top = 35, .Width = 260, .Height = 43,
                 .LockLeft = false, .LockTop = false, .TabIndex = 2, .TabStop = true,
                 .Text = "このインストーラは、\r MacOS 10.7.x Lion 専用です。",
                 .TextFont = "System", .TextSize = 14, .TextUnit = 0, .Bold = true,
                 .TextColor = RGB(0xBA, 0x00, 0x00), .Multiline = true}},
    {LabelRecord{.Name = "StaticText11", .Left = 41, .Top = 107, .Width = 260, .Height = 84,
                 .LockLeft = false, .LockTop = false, .TabIndex = 3, .TabStop = true,
                 .Text = "お使いのPCが\r"
                         "MacOS 10.6.x 以前の場合は、\r"
                         "フォントCDの中に入っている\r"
                         "正規のインストーラをご使用ください。",
                 .TextFont = "System", .TextSize = 13, .TextUnit = 0, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
};

}  // namespace

class Mac_Error_Screen& Mac_Error_Screen() { return SharedWindow<class Mac_Error_Screen>(); }

void Mac_Error_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Error_Screen::CreateControls() { CreateControls0(); }
void Mac_Error_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<PushButton> Mac_Error_Screen::PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
Ref<Label> Mac_Error_Screen::StaticText1() const { return ControlAs<Label>("StaticText1"); }
// The text is four literals joined into one string; the \r that ends the first three makes four
// lines, which is why the row sets Multiline.
Ref<Label> Mac_Error_Screen::StaticText11() const { return ControlAs<Label>("StaticText11"); }

void Mac_Error_Screen::PushButton1_Action(PushButton&) { Quit(0); }
// Opening does no work, as both texts are literals in their rows.
void Mac_Error_Screen::Event_Open() {}
