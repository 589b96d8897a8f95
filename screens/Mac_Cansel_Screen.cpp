/*
 * Describes a small confirmation dialog in two constant tables and answers its two buttons. Layout
 * applies the window record and CreateControls builds the rows, each button row carrying its
 * handler through On. The accessors find a control by the name in its row, so a name changed in
 * one place must change in the other.
 */
#include "screens/Mac_Cansel_Screen.h"

namespace {

// The dialog cannot be resized, so its controls need no edge locks and theirs are all off.
const WindowRecord kWindow{
    .Placement = 0, .Width = 330, .Height = 133, .Frame = 1,
    .Title = "インストール中断の確認",
    .MenuBarVisible = false, .CloseButton = false, .Resizeable = false,
    .LiveResize = false, .MinimizeButton = false,
};

const ControlRow kControls[] = {
    {PushButtonRecord{.Name = "PushButton1", .Left = 142, .Top = 93, .Width = 69, .Height = 20,
                      .LockLeft = false, .LockTop = false, .TabIndex = 0,
                      .Caption = "いいえ", .Default = false, .TextSize = 12},
     On(&Mac_Cansel_Screen::PushButton1_Action)},
    {PushButtonRecord{.Name = "PushButton2", .Left = 229, .Top = 93, .Width = 69, .Height = 20,
                      .LockLeft = false, .LockTop = false, .TabIndex = 1,
                      .Caption = "はい", .Default = true, .TextSize = 12},
     On(&Mac_Cansel_Screen::PushButton2_Action)},
    {LabelRecord{.Name = "StaticText1", .Left = 27, .Top = 20, .Width = 276, .Height = 36,
                 .LockLeft = false, .LockTop = false, .TabIndex = 2, .TabStop = true,
                 .Text = "インストールを中断します。\rよろしいですか。",
                 .TextFont = "System", .TextSize = 12, .Bold = false,
                 .TextColor = RGB(0x00, 0x00, 0x00), .Multiline = true}},
};

}  // namespace

// The word class is needed: the function shares the type's name and hides it in ordinary lookup.
class Mac_Cansel_Screen& Mac_Cansel_Screen() { return SharedWindow<class Mac_Cansel_Screen>(); }

void Mac_Cansel_Screen::Layout() { ApplyRecord(kWindow); }
void Mac_Cansel_Screen::CreateControls() { CreateControls0(); }
void Mac_Cansel_Screen::CreateControls0() { CreateControlsFrom(kControls); }

Ref<PushButton> Mac_Cansel_Screen::PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
Ref<PushButton> Mac_Cansel_Screen::PushButton2() const { return ControlAs<PushButton>("PushButton2"); }
Ref<Label> Mac_Cansel_Screen::StaticText1() const { return ControlAs<Label>("StaticText1"); }

// Hidden, not closed: the next opener shows this same dialog again.
void Mac_Cansel_Screen::PushButton1_Action(PushButton&) { ::Mac_Cansel_Screen().Hide(); }
void Mac_Cansel_Screen::PushButton2_Action(PushButton&) { Quit(0); }
// Nothing to set up here: the text and captions are fixed in kControls.
void Mac_Cansel_Screen::Event_Open() {}
