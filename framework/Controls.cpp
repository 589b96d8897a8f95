// The controls, each on its Qt widget.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <cmath>

#include "framework/Internal.h"

using fw::detail::ToDisplay;

namespace {

// Turns plain records into live Qt widgets and turns the user's actions on them back into calls to
// the program's handlers. A constructor makes the widget, Apply copies a record into it through
// the shared setters of RectControl, and the setters keep the program's own value beside what Qt
// shows. Clicks, selection changes and timer fires go through Fire, which needs a handler and an
// owning window before it dispatches. A list shares a flag with its connection so that changes by
// the program stay silent. Widgets must have their window as parent before Apply, since showing a
// parentless Qt widget opens it as a window of its own.
QColor ToQColor(Color c) { return QColor(c.Red, c.Green, c.Blue); }

// Draws a straight line between two points given in window coordinates.
class LineWidget : public QWidget {
 public:
  using QWidget::QWidget;
  // Measured from the widget's own top left corner, not the window's: Line::Apply subtracts the
  // corner of the box before it sets them.
  QPoint from, to;
  int width = 1;
  QColor color = Qt::black;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // A flat cap ends the stroke at the endpoints; a square or round one would lengthen a thick
    // line by half its width at each end.
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
  }
};

// Changes that the program makes are not the user's: they raise no events.
class Programmatic {
 public:
  // Saves the flag's earlier value and puts that back at the end, so guards can nest: an inner one
  // ending does not let events through while the outer one still stands. It holds a bare pointer
  // and must not outlive the control.
  explicit Programmatic(RectControl::Impl* d) : d_(d), outer_(d->programmatic) { d_->programmatic = true; }
  ~Programmatic() { d_->programmatic = outer_; }

 private:
  RectControl::Impl* d_;
  bool outer_;
};

// Does nothing without a handler or once the owning window is gone. The handler is captured by
// reference, not copied.
void Fire(Control& c, const Handler& handler) {
  Window* w = c.Owner();
  if (!handler || !w) return;
  fw::detail::Dispatch(w, [&] { handler(*w, c); });
}

// The cast is unchecked: pass only a control whose widget is a QListWidget and still exists. It
// works from const methods because impl() hands out a non-const pointer.
QListWidget* ListOf(const RectControl& c) { return static_cast<QListWidget*>(c.impl()->widget.data()); }

}  // namespace

Control::~Control() = default;

// The widget is left for the derived constructor to supply. It must do so before calling
// ApplyFont, which returns without effect when there is none.
RectControl::RectControl() : d_(std::make_unique<Impl>()) {}
RectControl::~RectControl() {
  // A widget still live belongs to a window that is going; Qt deletes it with the
  // window, and until then it must not reach this control any more.
  QObject::disconnect(d_->event);
}

void RectControl::Place(int32_t left, int32_t top, int32_t width, int32_t height) {
  left_ = left, top_ = top, width_ = width, height_ = height;
  if (d_->widget) d_->widget->setGeometry(left, top, width, height);
}

void RectControl::Locks(bool left, bool top, bool right, bool bottom) {
  // The window's controls keep their places when it is resized: every screen locks left and top only.
  lockLeft_ = left, lockTop_ = top, lockRight_ = right, lockBottom_ = bottom;
}

// Both strings are copied into std::string members, so neither may be null; pass "" for none.
void RectControl::Common(int32_t tabPanelIndex, int32_t tabIndex, bool tabStop, const char* helpTag,
                         bool autoDeactivate, const char* initialParent) {
  tabPanelIndex_ = tabPanelIndex;
  tabIndex_ = tabIndex;
  tabStop_ = tabStop;
  helpTag_ = helpTag;
  autoDeactivate_ = autoDeactivate;
  initialParent_ = initialParent;
  if (!d_->widget) return;
  d_->widget->setToolTip(QString::fromStdString(helpTag_));
  // Takes the control out of the Tab order but lets a click still focus it. Widgets that take no
  // focus at all, such as a progress bar, are left so; ClickFocus would give them one.
  if (!tabStop && d_->widget->focusPolicy() != Qt::NoFocus) d_->widget->setFocusPolicy(Qt::ClickFocus);
}

void RectControl::Enabled(bool b) {
  enabled_ = b;
  if (d_->widget) d_->widget->setEnabled(b);
}

// The wish is kept in visible_ rather than asked of Qt, whose isVisible is also false while the
// parent window is hidden.
void RectControl::Visible(bool b) {
  visible_ = b;
  if (d_->widget) d_->widget->setVisible(b);
}

void RectControl::ApplyFont() {
  if (!d_->widget) return;
  QFont f = QApplication::font();
  if (!textFont_.empty() && textFont_ != "System") f.setFamily(QString::fromStdString(textFont_));
  // Sizes are in points of 1/72 inch, one pixel each, as the designs were drawn.
  f.setPixelSize(textSize_ > 0 ? static_cast<int>(std::lround(textSize_)) : 12);
  f.setBold(bold_);
  f.setItalic(italic_);
  f.setUnderline(underline_);
  d_->widget->setFont(f);
}

void RectControl::TextFont(const std::string& f) { textFont_ = f; ApplyFont(); }
void RectControl::TextSize(float points) { textSize_ = points; ApplyFont(); }
void RectControl::TextUnit(int32_t unit) { textUnit_ = unit; ApplyFont(); }
void RectControl::Bold(bool b) { bold_ = b; ApplyFont(); }
void RectControl::Italic(bool b) { italic_ = b; ApplyFont(); }
void RectControl::Underline(bool b) { underline_ = b; ApplyFont(); }

// ---- Label

Label::Label() {
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l->setFocusPolicy(Qt::NoFocus);
  d_->widget = l;
  ApplyFont();
}

void Label::Apply(const LabelRecord& r) {
  auto* l = static_cast<QLabel*>(d_->widget.data());
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  // The record may leave TabStop unset; the control then keeps the value it has.
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop.value_or(TabStop()), r.HelpTag, r.AutoDeactivate, r.InitialParent);
  align_ = r.TextAlign;
  // 2 centres and 3 aligns right; other values, 0 and 1 among them, align left.
  Qt::Alignment h = align_ == 2 ? Qt::AlignHCenter : align_ == 3 ? Qt::AlignRight : Qt::AlignLeft;
  l->setAlignment(h | Qt::AlignTop);
  selectable_ = r.Selectable;
  l->setTextInteractionFlags(selectable_ ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  transparent_ = r.Transparent;
  multiline_ = r.Multiline;
  l->setWordWrap(multiline_);
  TextFont(r.TextFont);
  Bold(r.Bold);
  Italic(r.Italic);
  Underline(r.Underline);
  TextColor(r.TextColor);
  Text(r.Text);
  Enabled(r.Enabled);
  Visible(r.Visible);
}

void Label::Text(const std::string& t) {
  text_ = t;
  static_cast<QLabel*>(d_->widget.data())->setText(ToDisplay(t));
}

void Label::TextColor(Color c) {
  color_ = c;
  QPalette pal = d_->widget->palette();
  pal.setColor(QPalette::WindowText, ToQColor(c));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(c).lighter(160));
  d_->widget->setPalette(pal);
}

// ---- PushButton

PushButton::PushButton() {
  auto* b = new QPushButton;
  // In a dialog, Qt would otherwise make a button the default one as soon as it gets the focus;
  // here only the record's Default decides.
  b->setAutoDefault(false);
  d_->widget = b;
  ApplyFont();
  // The lambda holds a bare this and the connection has no receiver object to end it, so it is
  // kept in event for the destructor to cut.
  d_->event = QObject::connect(b, &QPushButton::clicked, [this] { Fire(*this, d_->handler); });
}

void PushButton::Apply(const PushButtonRecord& r) {
  auto* b = static_cast<QPushButton*>(d_->widget.data());
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop, r.HelpTag, r.AutoDeactivate, r.InitialParent);
  Caption(r.Caption);
  default_ = r.Default;
  b->setDefault(default_);
  cancel_ = r.Cancel;
  style_ = r.ButtonStyle;
  TextFont(r.TextFont);
  Bold(r.Bold);
  Italic(r.Italic);
  Underline(r.Underline);
  Enabled(r.Enabled);
  Visible(r.Visible);
}

// Caption() returns the text as given; only the widget's copy is doubled. "Save & Quit" is sent to
// Qt as "Save && Quit" and shows as "Save & Quit".
void PushButton::Caption(const std::string& c) {
  caption_ = c;
  QString text = ToDisplay(c);
  text.replace('&', "&&");  // an ampersand is shown, not taken as a mnemonic
  static_cast<QPushButton*>(d_->widget.data())->setText(text);
}

// Goes through Qt's click, so it takes the same connection to the handler as the mouse does. The
// programmatic flag is not consulted here.
void PushButton::Push() { static_cast<QPushButton*>(d_->widget.data())->click(); }

// ---- Listbox

Listbox::Listbox() {
  auto* l = new QListWidget;
  l->setUniformItemSizes(false);
  d_->widget = l;
  ApplyFont();
  d_->event = QObject::connect(l, &QListWidget::itemSelectionChanged, [this] {
    // Qt emits this signal for changes by the program too, and does so before the changing call
    // returns. The guard in the changing method is therefore still alive and the flag still set.
    if (!d_->programmatic) Fire(*this, d_->handler);
  });
}

void Listbox::Apply(const ListboxRecord& r) {
  QListWidget* l = ListOf(*this);
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop, r.HelpTag, r.AutoDeactivate, r.InitialParent);
  selectionType_ = r.SelectionType;
  // Any number of rows: each click adds or takes away a row, no key held.
  l->setSelectionMode(selectionType_ == 1 ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  l->setVerticalScrollBarPolicy(!r.ScrollBarVertical ? Qt::ScrollBarAlwaysOff
                                : r.AutoHideScrollbars ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOn);
  l->setHorizontalScrollBarPolicy(r.ScrollbarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  l->setFrameShape(r.Border ? QFrame::StyledPanel : QFrame::NoFrame);
  columnCount_ = r.ColumnCount;
  hasHeading_ = r.HasHeading;
  TextFont(r.TextFont);
  Bold(r.Bold);
  Italic(r.Italic);
  Underline(r.Underline);
  // InitialValue must not be null. Each line becomes a row added after those already there: "Red"
  // and "Blue" on two lines make two rows, and a closing line break adds an empty third.
  if (*r.InitialValue) {
    for (const QString& row : ToDisplay(r.InitialValue).split('\n')) AddRow(row.toStdString());
  }
  Enabled(r.Enabled);
  Visible(r.Visible);
}

void Listbox::AddRow(const std::string& text) {
  Programmatic guard(d_.get());
  ListOf(*this)->addItem(ToDisplay(text));
}

void Listbox::DeleteAllRows() {
  // Clearing a list with a selected row also changes the selection, which would otherwise reach
  // the handler.
  Programmatic guard(d_.get());
  ListOf(*this)->clear();
}

int32_t Listbox::ListCount() const { return ListOf(*this)->count(); }

namespace {
QListWidgetItem* RowOf(const Listbox& l, int32_t row, int32_t column) {
  // Qt returns null for a row outside the list, negative ones included, and a column other than 0
  // is treated alike. With three rows, row 3, row -1 and column 1 all raise the exception.
  QListWidgetItem* item = (column == 0) ? ListOf(l)->item(row) : nullptr;
  if (!item) throw OutOfBoundsException("row " + std::to_string(row) + ", column " + std::to_string(column));
  return item;
}
}  // namespace

std::string Listbox::Cell(int32_t row, int32_t column) const {
  // Line breaks go back to carriage returns, the form the program uses.
  return RowOf(*this, row, column)->text().replace('\n', '\r').toStdString();
}

bool Listbox::CellBold(int32_t row, int32_t column) const { return RowOf(*this, row, column)->font().bold(); }

void Listbox::CellBold(int32_t row, int32_t column, bool b) {
  Programmatic guard(d_.get());
  QListWidgetItem* item = RowOf(*this, row, column);
  // Starts from the list's font so that the row keeps its family and size; an item never given a
  // font would hand back a default one.
  QFont f = ListOf(*this)->font();
  f.setBold(b);
  item->setFont(f);
}

bool Listbox::Selected(int32_t row) const { return RowOf(*this, row, 0)->isSelected(); }

void Listbox::Selected(int32_t row, bool b) {
  // Set before the row is looked up; if RowOf throws, unwinding the stack still restores the flag.
  Programmatic guard(d_.get());
  RowOf(*this, row, 0)->setSelected(b);
}

// ---- TextArea

TextArea::TextArea() {
  auto* t = new QTextEdit;
  t->setAcceptRichText(false);
  t->setLineWrapMode(QTextEdit::WidgetWidth);
  d_->widget = t;
  ApplyFont();
}

void TextArea::Apply(const TextAreaRecord& r) {
  auto* t = static_cast<QTextEdit*>(d_->widget.data());
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop, r.HelpTag, r.AutoDeactivate, "");
  t->setFrameShape(r.Border ? QFrame::StyledPanel : QFrame::NoFrame);
  multiline_ = r.Multiline;
  styled_ = r.Styled;
  t->setVerticalScrollBarPolicy(r.ScrollbarVertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  t->setHorizontalScrollBarPolicy(r.ScrollbarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // With a horizontal scroll bar long lines run on and are scrolled to; without one they wrap at
  // the widget's width, as nothing could bring their ends into view.
  t->setLineWrapMode(r.ScrollbarHorizontal ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
  color_ = r.TextColor;
  back_ = r.BackColor;
  QPalette pal = t->palette();
  pal.setColor(QPalette::Text, ToQColor(color_));
  pal.setColor(QPalette::Base, ToQColor(back_));
  if (r.HideSelection) {
    // The selection shows only while the text has the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, ToQColor(back_));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, ToQColor(color_));
  }
  t->setPalette(pal);
  TextFont(r.TextFont);
  Bold(r.Bold);
  Italic(r.Italic);
  Underline(r.Underline);
  Text(r.Text);
  readOnly_ = r.ReadOnly;
  t->setReadOnly(readOnly_);
  t->setTabChangesFocus(!r.AcceptTabs);
  t->setAlignment(r.Alignment == 2 ? Qt::AlignHCenter : r.Alignment == 3 ? Qt::AlignRight : Qt::AlignLeft);
  // Kept on the control: no spelling checker is part of this platform's toolkit.
  spelling_ = r.AutomaticallyCheckSpelling;
  Enabled(r.Enabled);
  Visible(r.Visible);
}

std::string TextArea::Text() const {
  // Read from the widget rather than from a stored copy, so what the user has typed is included.
  QString s = static_cast<QTextEdit*>(d_->widget.data())->toPlainText();
  s.replace('\n', '\r');
  return s.toStdString();
}

void TextArea::Text(const std::string& t) {
  auto* e = static_cast<QTextEdit*>(d_->widget.data());
  e->setPlainText(ToDisplay(t));
  e->moveCursor(QTextCursor::Start);
}

// ---- ProgressBar

ProgressBar::ProgressBar() {
  auto* p = new QProgressBar;
  p->setTextVisible(false);
  p->setFocusPolicy(Qt::NoFocus);
  d_->widget = p;
  Draw();
}

void ProgressBar::Apply(const ProgressBarRecord& r) {
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop, r.HelpTag, r.AutoDeactivate, r.InitialParent);
  maximum_ = r.Maximum;
  value_ = r.Value;
  Draw();
  Enabled(r.Enabled);
  Visible(r.Visible);
}

void ProgressBar::Maximum(int32_t m) { maximum_ = m; Draw(); }
void ProgressBar::Value(int32_t v) { value_ = v; Draw(); }

void ProgressBar::Draw() {
  auto* p = static_cast<QProgressBar*>(d_->widget.data());
  // Qt would take a range of 0 to 0 for "busy" and drop values outside the range.
  int top = maximum_ > 0 ? maximum_ : 1;
  // Only the drawing is clamped; value_ stays as set. With a maximum of 100, 130 draws as 100 and
  // -5 as 0. With a maximum of 0 the range becomes 0 to 1, so a value of 0 shows an empty bar.
  int shown = value_ < 0 ? 0 : value_ > top ? top : value_;
  // Drawn with the window's next redraw, not at once for every step.
  p->setUpdatesEnabled(false);
  p->setRange(0, top);
  p->setValue(shown);
  p->setUpdatesEnabled(true);
}

// ---- Line

Line::Line() {
  auto* l = new LineWidget;
  l->setFocusPolicy(Qt::NoFocus);
  // The widget covers the whole box around the line, so a slanted one would otherwise catch clicks
  // meant for controls beneath it.
  l->setAttribute(Qt::WA_TransparentForMouseEvents);
  d_->widget = l;
}

void Line::Apply(const LineRecord& r) {
  auto* l = static_cast<LineWidget*>(d_->widget.data());
  x1_ = r.X1, y1_ = r.Y1, x2_ = r.X2, y2_ = r.Y2;
  borderWidth_ = r.BorderWidth;
  color_ = r.LineColor;
  Common(r.TabPanelIndex, 0, false, "", true, r.InitialParent);
  // The endpoints, in window coordinates, say where the line is drawn.
  int pad = std::max(1, borderWidth_);
  QRect box = QRect(QPoint(std::min(x1_, x2_), std::min(y1_, y2_)), QPoint(std::max(x1_, x2_), std::max(y1_, y2_)))
                  .adjusted(-pad, -pad, pad, pad);
  // Keeps the record's place for Left() and its fellows, but also moves the widget there, so the
  // box must be set after it.
  RectControl::Place(r.Left, r.Top, r.Width, r.Height);
  l->setGeometry(box);
  // From (10,20) to (110,20) with width 1, pad is 1 and the box starts at (9,19); the line is then
  // drawn from (1,1) to (101,1) inside the widget. The padding keeps a thick stroke from being cut
  // off at the edge.
  l->from = QPoint(x1_, y1_) - box.topLeft();
  l->to = QPoint(x2_, y2_) - box.topLeft();
  l->width = borderWidth_;
  l->color = ToQColor(color_);
  Visible(r.Visible);
}

// ---- ImageWell

ImageWell::ImageWell() {
  auto* l = new QLabel;
  l->setAlignment(Qt::AlignCenter);
  d_->widget = l;
}

void ImageWell::Apply(const ImageWellRecord& r) {
  Place(r.Left, r.Top, r.Width, r.Height);
  Locks(r.LockLeft, r.LockTop, r.LockRight, r.LockBottom);
  Common(r.TabPanelIndex, r.TabIndex, r.TabStop, r.HelpTag, r.AutoDeactivate, r.InitialParent);
  Enabled(r.Enabled);
  Visible(r.Visible);
}

// Nil empties the well. The pixmap is a copy made now, so later changes to the picture show only
// when it is set again. It is centred and not scaled.
void ImageWell::Image(Ref<Picture> p) {
  image_ = std::move(p);
  auto* l = static_cast<QLabel*>(d_->widget.data());
  if (image_) l->setPixmap(QPixmap::fromImage(image_->impl().image));
  else l->clear();
}

// ---- Timer

// A timer that comes due while a handler runs fires once the handler has
// returned, never inside it: its handler would otherwise run in the middle of
// the other's work. It looks again every few milliseconds; a repeating timer
// counts its next period from that late fire.
constexpr int kRetryMs = 5;

Timer::Timer() : d_(std::make_unique<Impl>()) {
  d_->timer = new QTimer;
  d_->timer->setTimerType(Qt::PreciseTimer);  // never before its period is up
  // A child of the main timer, so deleting that one in the destructor deletes both and ends their
  // connections.
  d_->retry = new QTimer(d_->timer);
  d_->retry->setSingleShot(true);
  d_->retry->setInterval(kRetryMs);
  const auto fire = [this] {
    if (fw::detail::HandlerBusy()) {
      // Stops a repeating timer from coming due again while one fire is already waiting. With a
      // period of 1000 ms and a handler busy until 1300, the fire comes at about 1305 and the next
      // at about 2305.
      d_->timer->stop();
      d_->retry->start();
      return;
    }
    // Done before the handler runs, so that a handler calling Mode(1) arms the timer again;
    // clearing the mode afterwards would overwrite its choice.
    if (mode_ == 1) mode_ = 0;  // a single-shot timer is off once it has fired
    else if (mode_ == 2 && !d_->timer->isActive()) d_->timer->start(period_);
    Fire(*this, d_->handler);
  };
  QObject::connect(d_->timer, &QTimer::timeout, fire);
  QObject::connect(d_->retry, &QTimer::timeout, fire);
}

Timer::~Timer() { delete d_->timer; }

void Timer::Apply(const TimerRecord& r) {
  mode_ = r.Mode;
  period_ = r.Period;
  Arm();
}

// Starts the count from zero even when the mode is unchanged; Period does the same.
void Timer::Mode(int32_t m) { mode_ = m; Arm(); }
void Timer::Period(int32_t ms) { period_ = ms; Arm(); }
// Has no effect on a single-shot timer that has fired, because its mode is then 0; set Mode(1) to
// run it again.
void Timer::Reset() { Arm(); }

void Timer::Arm() {
  // A fire still waiting for a handler is dropped with the old count.
  d_->retry->stop();
  d_->timer->stop();
  // A timer without an owner stays stopped, keeping its mode and period, until something arms it
  // once it belongs to an open window.
  if (mode_ == 0 || !Owner() || Owner()->Closed()) return;
  d_->timer->setSingleShot(mode_ == 1);
  d_->timer->start(period_);
}
