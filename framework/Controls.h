#pragma once
// The controls a window holds. Each is owned by its window, registered there
// under its name, and lives until the window is destroyed. Properties read like
// the framework's: Caption() reads, Caption(text) sets. A carriage return in a
// text starts a new line.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/FolderItem.h"
#include "framework/Records.h"
#include "framework/Ref.h"
#include "framework/Strings.h"

class Window;
namespace fw::detail {
struct ControlAccess;
}

class Control {
 public:
  virtual ~Control();
  const std::string& Name() const { return name_; }
  int32_t Index() const { return index_; }
  // The window that owns the control; nil once that window is destroyed.
  Window* Owner() const { return owner_; }

 protected:
  Control() = default;

 private:
  friend struct fw::detail::ControlAccess;
  std::string name_;
  int32_t index_ = kNoControlArray;
  Window* owner_ = nullptr;
};

// A control that takes a place in its window.
class RectControl : public Control {
 public:
  ~RectControl() override;

  int32_t Left() const { return left_; }
  int32_t Top() const { return top_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool LockLeft() const { return lockLeft_; }
  bool LockTop() const { return lockTop_; }
  bool LockRight() const { return lockRight_; }
  bool LockBottom() const { return lockBottom_; }
  int32_t TabIndex() const { return tabIndex_; }
  bool TabStop() const { return tabStop_; }
  int32_t TabPanelIndex() const { return tabPanelIndex_; }
  const std::string& HelpTag() const { return helpTag_; }
  bool AutoDeactivate() const { return autoDeactivate_; }
  const std::string& InitialParent() const { return initialParent_; }

  bool Enabled() const { return enabled_; }
  void Enabled(bool b);
  bool Visible() const { return visible_; }
  void Visible(bool b);

  struct Impl;
  Impl* impl() const { return d_.get(); }

 protected:
  RectControl();
  void Place(int32_t left, int32_t top, int32_t width, int32_t height);
  void Locks(bool left, bool top, bool right, bool bottom);
  void Common(int32_t tabPanelIndex, int32_t tabIndex, bool tabStop, const char* helpTag,
              bool autoDeactivate, const char* initialParent);
  void ApplyFont();
  std::unique_ptr<Impl> d_;

 public:
  // Text attributes, for the controls that show text.
  const std::string& TextFont() const { return textFont_; }
  void TextFont(const std::string& f);
  float TextSize() const { return textSize_; }
  // In points of 1/72 inch, one pixel each; 0 is the framework's default size.
  void TextSize(float points);
  int32_t TextUnit() const { return textUnit_; }
  void TextUnit(int32_t unit);
  bool Bold() const { return bold_; }
  void Bold(bool b);
  bool Italic() const { return italic_; }
  void Italic(bool b);
  bool Underline() const { return underline_; }
  void Underline(bool b);

 private:
  int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool lockLeft_ = false, lockTop_ = false, lockRight_ = false, lockBottom_ = false;
  int32_t tabIndex_ = 0, tabPanelIndex_ = 0;
  bool tabStop_ = true, autoDeactivate_ = true, enabled_ = true, visible_ = true;
  std::string helpTag_, initialParent_;
  std::string textFont_ = "System";
  float textSize_ = 0;
  int32_t textUnit_ = 0;
  bool bold_ = false, italic_ = false, underline_ = false;
};

class Label : public RectControl {
 public:
  Label();
  void Apply(const LabelRecord& r);
  const std::string& Text() const { return text_; }
  void Text(const std::string& t);
  Color TextColor() const { return color_; }
  void TextColor(Color c);
  bool Multiline() const { return multiline_; }
  int32_t TextAlign() const { return align_; }
  bool Selectable() const { return selectable_; }
  bool Transparent() const { return transparent_; }

 private:
  std::string text_;
  Color color_{};
  bool multiline_ = false, selectable_ = false, transparent_ = false;
  int32_t align_ = 0;
};

class PushButton : public RectControl {
 public:
  PushButton();
  void Apply(const PushButtonRecord& r);
  const std::string& Caption() const { return caption_; }
  void Caption(const std::string& c);
  bool Default() const { return default_; }
  bool Cancel() const { return cancel_; }
  int32_t ButtonStyle() const { return style_; }
  // Presses the button as a click would: its Action runs when it is enabled.
  void Push();

 private:
  std::string caption_;
  bool default_ = false, cancel_ = false;
  int32_t style_ = 0;
};

class Listbox : public RectControl {
 public:
  Listbox();
  void Apply(const ListboxRecord& r);
  void AddRow(const std::string& text);
  void DeleteAllRows();
  int32_t ListCount() const;
  std::string Cell(int32_t row, int32_t column) const;
  bool CellBold(int32_t row, int32_t column) const;
  void CellBold(int32_t row, int32_t column, bool b);
  // Raises OutOfBoundsException outside 0 to ListCount - 1. Setting it is not a
  // change by the user and raises no Change event.
  bool Selected(int32_t row) const;
  void Selected(int32_t row, bool b);
  int32_t SelectionType() const { return selectionType_; }
  int32_t ColumnCount() const { return columnCount_; }
  bool HasHeading() const { return hasHeading_; }

 private:
  int32_t selectionType_ = 0, columnCount_ = 1;
  bool hasHeading_ = false;
};

class TextArea : public RectControl {
 public:
  TextArea();
  void Apply(const TextAreaRecord& r);
  std::string Text() const;
  void Text(const std::string& t);
  Color TextColor() const { return color_; }
  Color BackColor() const { return back_; }
  bool ReadOnly() const { return readOnly_; }
  bool Multiline() const { return multiline_; }
  bool Styled() const { return styled_; }
  bool AutomaticallyCheckSpelling() const { return spelling_; }

 private:
  Color color_{}, back_ = RGB(255, 255, 255);
  bool readOnly_ = false, multiline_ = true, styled_ = true, spelling_ = false;
};

class ProgressBar : public RectControl {
 public:
  ProgressBar();
  void Apply(const ProgressBarRecord& r);
  int32_t Maximum() const { return maximum_; }
  void Maximum(int32_t m);
  // A value above the maximum is kept as it is and drawn as a full bar.
  int32_t Value() const { return value_; }
  void Value(int32_t v);

 private:
  int32_t maximum_ = 100, value_ = 0;
  void Draw();
};

class Line : public RectControl {
 public:
  Line();
  void Apply(const LineRecord& r);
  int32_t X1() const { return x1_; }
  int32_t Y1() const { return y1_; }
  int32_t X2() const { return x2_; }
  int32_t Y2() const { return y2_; }
  int32_t BorderWidth() const { return borderWidth_; }
  Color LineColor() const { return color_; }

 private:
  int32_t x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0, borderWidth_ = 1;
  Color color_{};
};

class ImageWell : public RectControl {
 public:
  ImageWell();
  void Apply(const ImageWellRecord& r);
  Ref<Picture> Image() const { return image_; }
  void Image(Ref<Picture> p);

 private:
  Ref<Picture> image_;
};

// A timer of a window: it fires its Action on the event loop, and goes with the window.
class Timer : public Control {
 public:
  Timer();
  ~Timer() override;
  void Apply(const TimerRecord& r);
  int32_t Mode() const { return mode_; }
  void Mode(int32_t m);
  int32_t Period() const { return period_; }
  void Period(int32_t ms);
  // Starts the count again.
  void Reset();

  struct Impl;
  Impl* impl() const { return d_.get(); }

 private:
  int32_t mode_ = 2, period_ = 1000;
  std::unique_ptr<Impl> d_;
  void Arm();
};
