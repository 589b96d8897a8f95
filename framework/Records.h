#pragma once
// Design records: the fixed property values a window or control is built from.
// Each member's default is the value common to every window or control of its
// kind; a screen's table gives the rest. TextSize and TextUnit are applied by
// call before the rest of the record, as the control is made.

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <variant>

#include "framework/FolderItem.h"
#include "framework/Strings.h"

inline constexpr int32_t kNoControlArray = std::numeric_limits<int32_t>::min();

// Frame kinds and placements a window record may name.
//   Frame 1: a dialog that keeps input away from the windows beneath it while it
//            is shown (showing it does not wait for it to close).
//   Frame 4: an ordinary titled window.
//   Placement 0: wherever the window manager puts a new window.
//   Placement 2: centred on the screen.
// Composite, LiveResize, FullScreen 0 and MacProcID 0 change nothing on this
// platform; they are kept on the window.
struct WindowRecord {
  int32_t Placement = 0;
  int32_t Width = 0, Height = 0;
  int32_t MinWidth = 64, MinHeight = 64, MaxWidth = 32000, MaxHeight = 32000;
  int32_t Frame = 4;
  bool Composite = false;
  bool HasBackColor = false;
  Color BackColor = RGB(0xFF, 0xFF, 0xFF);
  const char* Title = "";
  bool Visible = true;
  bool FullScreen = false;
  bool MenuBarVisible = true;
  bool CloseButton = true;
  bool Resizeable = true;
  bool LiveResize = true;
  bool MaximizeButton = false;
  bool MinimizeButton = true;
  int32_t MacProcID = 0;
};

struct LabelRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;
  int32_t TabPanelIndex = 0;
  int32_t TabIndex = 0;
  std::optional<bool> TabStop = std::nullopt;  // absent in some records: the default stays
  int32_t TextAlign = 0;
  bool Enabled = true, Visible = true, Selectable = false, Transparent = false;
  const char* HelpTag = "";
  bool AutoDeactivate = true;
  const char* Text = "";
  const char* TextFont = "System";
  float TextSize = 0;   // 0: the framework's default size
  int32_t TextUnit = 0;
  bool Bold = false, Italic = false, Underline = false;
  Color TextColor = RGB(0, 0, 0);
  bool Multiline = false;
  const char* DataSource = "";
  const char* DataField = "";
  const char* InitialParent = "";
};

struct PushButtonRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;
  int32_t TabPanelIndex = 0;
  int32_t TabIndex = 0;
  bool TabStop = true;
  const char* Caption = "";
  bool Default = false;
  bool Cancel = false;
  bool Enabled = true, Visible = true;
  const char* HelpTag = "";
  bool AutoDeactivate = true;
  int32_t ButtonStyle = 0;
  const char* TextFont = "System";
  float TextSize = 0;
  int32_t TextUnit = 0;
  bool Bold = false, Italic = false, Underline = false;
  const char* InitialParent = "";
};

struct ListboxRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool LockLeft = true, LockTop = true, LockRight = false, LockBottom = false;
  int32_t TabPanelIndex = 0;
  int32_t TabIndex = 0;
  bool TabStop = true;
  bool Visible = true, Enabled = true;
  const char* HelpTag = "";
  bool AutoDeactivate = true;
  bool Border = true;
  int32_t ColumnCount = 1;
  const char* ColumnWidths = "";
  bool HasHeading = false;
  bool UseFocusRing = true;
  const char* InitialValue = "";
  int32_t HeadingIndex = -1;
  bool ScrollbarHorizontal = false;
  bool ScrollBarVertical = true;
  int32_t GridLinesHorizontal = 0, GridLinesVertical = 0;
  int32_t DefaultRowHeight = -1;
  int32_t ScrollWidth = -1;
  int32_t SelectionType = 0;  // 0: one row; 1: any number of rows
  const char* TextFont = "System";
  float TextSize = 0;
  int32_t TextUnit = 0;
  bool Bold = false, Italic = false, Underline = false;
  bool Hierarchical = false, EnableDrag = false, EnableDragReorder = false;
  bool RequiresSelection = false, ColumnsResizable = false, AutoHideScrollbars = true;
  const char* DataSource = "";
  const char* DataField = "";
  const char* InitialParent = "";
};

struct TextAreaRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;
  int32_t TabPanelIndex = 0;
  int32_t TabIndex = 0;
  bool TabStop = true;
  bool Border = true;
  bool Multiline = true;
  bool ScrollbarHorizontal = false;
  bool ScrollbarVertical = true;
  bool Styled = true;
  bool UseFocusRing = true;
  Color TextColor = RGB(0, 0, 0);
  Color BackColor = RGB(0xFF, 0xFF, 0xFF);
  bool Enabled = true;
  const char* Format = "";
  bool Visible = true;
  const char* HelpTag = "";
  bool AutoDeactivate = true;
  bool HideSelection = true;
  const char* TextFont = "System";
  float TextSize = 0;
  int32_t TextUnit = 0;
  bool Bold = false, Italic = false, Underline = false;
  const char* Text = "";
  const char* Mask = "";
  bool ReadOnly = false;
  int32_t LimitText = 0;  // 0: no limit
  bool AcceptTabs = false;
  int32_t Alignment = 0;
  bool AutomaticallyCheckSpelling = false;
  const char* DataSource = "";
  const char* DataField = "";
};

struct ProgressBarRecord {
  const char* InitialParent = "";
  int32_t Maximum = 100;
  int32_t Value = 0;
  bool Enabled = true, AutoDeactivate = true;
  const char* HelpTag = "";
  bool Visible = true;
  int32_t TabPanelIndex = 0;
  bool LockBottom = false, LockRight = false, LockTop = false, LockLeft = false;
  int32_t Height = 0, Width = 0, Top = 0, Left = 0;
  int32_t Index = kNoControlArray;
  const char* Name = "";
  int32_t TabIndex = 0;
  bool TabStop = true;
};

struct LineRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Top = 0, Left = 0, Width = 0, Height = 0;
  int32_t X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  int32_t TabPanelIndex = 0;
  bool Visible = true;
  int32_t BorderWidth = 1;
  Color LineColor = RGB(0, 0, 0);
  const char* InitialParent = "";
};

struct ImageWellRecord {
  const char* Name = "";
  int32_t Index = kNoControlArray;
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool LockLeft = false, LockTop = false, LockRight = false, LockBottom = false;
  int32_t TabPanelIndex = 0;
  int32_t TabIndex = 0;
  bool TabStop = true;
  const char* InitialParent = "";
  bool Visible = true;
  const char* HelpTag = "";
  bool AutoDeactivate = true;
  bool Enabled = true;
  // The picture given to the well by call before the record; none when null.
  Ref<Picture> (*Image)() = nullptr;
};

struct TimerRecord {
  const char* Name = "";
  int32_t Mode = 2;  // 0: off; 1: fires once; 2: fires every Period
  int32_t Period = 1000;  // milliseconds
};

using ControlRecord = std::variant<LabelRecord, PushButtonRecord, ListboxRecord, TextAreaRecord,
                                   ProgressBarRecord, LineRecord, ImageWellRecord, TimerRecord>;

class Window;
class Control;

// A control's event handler: a method of its window that takes the control.
using Handler = std::function<void(Window&, Control&)>;

template <class W, class C>
Handler On(void (W::*method)(C&)) {
  return [method](Window& w, Control& c) { (static_cast<W&>(w).*method)(static_cast<C&>(c)); };
}

// One control of a screen: its record and, where it has one, the handler of its
// event (a button's or timer's Action, a list's Change).
struct ControlRow {
  ControlRecord record;
  Handler handler = {};
};
