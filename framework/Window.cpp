// Windows: shared instances, construction, showing, hiding, closing, and the
// making of controls from their records.

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "framework/Internal.h"
#include "framework/WindowManagerHints.h"

namespace fw::detail {

using detail::State;

WindowWidget::WindowWidget(Window* owner) : QDialog(nullptr), owner_(owner) {}

void WindowWidget::closeEvent(QCloseEvent* e) {
  // The window goes through Close, never through Qt alone, and only where it has a close box.
  e->ignore();
  if (!owner_ || !owner_->Record().CloseButton) return;
  owner_->Close();
#ifndef __APPLE__
  // Here the menu bar, and with it the quit item, lives in the windows: once the
  // user has closed the last one on view, nothing else could end the program.
  const auto& windows = State().windows;
  if (std::none_of(windows.begin(), windows.end(), [](Window* w) { return w->Visible(); })) Quit(0);
#endif
}

void WindowWidget::keyPressEvent(QKeyEvent* e) {
  // No button of these windows is a cancel button: Escape closes nothing.
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

bool WindowWidget::focusNextPrevChild(bool next) {
  if (!owner_) return QDialog::focusNextPrevChild(next);
  const auto& order = owner_->impl()->tabOrder;
  std::vector<QWidget*> candidates;
  for (const auto& w : order)
    if (w && w->isEnabled() && w->isVisibleTo(this)) candidates.push_back(w);
  if (candidates.empty()) return QDialog::focusNextPrevChild(next);
  QWidget* current = focusWidget();
  auto it = std::find_if(candidates.begin(), candidates.end(),
                         [&](QWidget* w) { return current && (w == current || w->isAncestorOf(current)); });
  QWidget* target;
  if (it == candidates.end()) target = next ? candidates.front() : candidates.back();
  else if (next) target = (it + 1 == candidates.end()) ? candidates.front() : *(it + 1);
  else target = (it == candidates.begin()) ? candidates.back() : *(it - 1);
  target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void ContentWidget::paintEvent(QPaintEvent*) {
  if (!backdrop) return;
  QPainter p(this);
  p.drawImage(0, 0, backdrop->impl().image);
}

QString ToDisplay(const std::string& text) {
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

Window* GetImplicitWindow(const std::string& fullClassName) {
  for (Window* w : State().windows)
    if (w->FullClassName() == fullClassName) return w;
  return nullptr;
}

void Construct(Window& w) {
  auto& s = State();
  // Registered first, so that the window's own handlers find it through its accessor.
  s.windows.push_back(&w);
  s.running.push_back(&w);
  try {
    w.Layout();
    w.CreateControls();
    w.Event_Open();
  } catch (const Abandoned&) {
    // Open stopped at a yield; the window stays as far as it got.
  } catch (...) {
    s.running.pop_back();
    throw;
  }
  s.running.pop_back();
  if (!w.Closed() && w.Record().Visible) w.Show();
  if (s.running.empty() && !s.pendingDestroy.empty()) ScheduleDestroy();
}

}  // namespace fw::detail

using fw::detail::State;

Window::Window(const char* fullClassName) : d_(std::make_unique<Impl>()) {
  d_->className = fullClassName;
  d_->widget = new fw::detail::WindowWidget(this);
  d_->widget->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(d_->widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  d_->content = new fw::detail::ContentWidget(d_->widget);
  layout->addWidget(d_->content);
}

Window::~Window() {
  auto& s = State();
  std::erase(s.windows, this);
  std::erase(s.pendingDestroy, this);
  for (auto& c : d_->controls) fw::detail::ControlAccess::Detach(*c);
  if (d_->widget) {
    d_->widget->forget();
    d_->widget->hide();
    // Qt may still be delivering an event to one of its widgets.
    d_->widget->deleteLater();
  }
}

void Window::Show() {
  if (d_->closed) return;
  if (!d_->placed) {
    d_->placed = true;
    if (d_->record.Placement == 2) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QSize size = d_->widget->sizeHint().expandedTo(d_->widget->size());
        QRect area = screen->availableGeometry();
        d_->widget->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
      }
    }
  }
  d_->widget->show();
  d_->widget->raise();
  d_->widget->activateWindow();
}

void Window::Hide() {
  if (d_->closed) return;
  d_->widget->hide();
}

void Window::Close() {
  auto& s = State();
  if (d_->closed) return;
  d_->closed = true;
  std::erase(s.windows, this);
  // Its timers stop at once; the window itself goes once no handler runs.
  for (auto& c : d_->controls)
    if (auto t = c.As<Timer>()) t->Mode(0);
  d_->widget->hide();
  s.pendingDestroy.push_back(this);
  fw::detail::ScheduleDestroy();
}

void Window::Refresh(bool immediately) {
  if (d_->closed) return;
  if (!immediately) {
    d_->widget->update();
    return;
  }
  // A display shows at most about sixty pictures a second: a redraw asked for
  // sooner than that after the last one is left out, since what changed
  // meanwhile is drawn by the next one, or by the controls themselves.
  static std::chrono::steady_clock::time_point last{};
  auto now = std::chrono::steady_clock::now();
  if (now - last < std::chrono::milliseconds(15) || !d_->widget->isVisible()) return;
  last = now;
  d_->widget->repaint();
}

bool Window::Visible() const { return !d_->closed && d_->widget->isVisible(); }
bool Window::Closed() const { return d_->closed; }
const std::string& Window::FullClassName() const { return d_->className; }
const WindowRecord& Window::Record() const { return d_->record; }
std::string Window::Title() const { return d_->widget->windowTitle().toStdString(); }
int32_t Window::Width() const { return d_->content->width(); }
int32_t Window::Height() const { return d_->content->height(); }

void Window::Backdrop(Ref<Picture> p) {
  d_->content->backdrop = std::move(p);
  d_->content->update();
}

Ref<Picture> Window::Backdrop() const { return d_->content->backdrop; }

Ref<Control> Window::ControlByName(const std::string& name) const {
  for (const auto& c : d_->controls)
    if (c->Name() == name) return c;
  return nullptr;
}

const std::vector<Ref<Control>>& Window::Controls() const { return d_->controls; }

void Window::ApplyRecord(const WindowRecord& r) {
  d_->record = r;
  QDialog* w = d_->widget;

  Qt::WindowFlags flags = (r.Frame == 1 ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (r.CloseButton) flags |= Qt::WindowCloseButtonHint;
  if (r.MinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  if (r.MaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
  w->setWindowFlags(flags);
  // The flags cannot keep a window manager from drawing buttons the record has not.
  fw::detail::ApplyWindowManagerHints(w, r);
  w->setWindowModality(r.Frame == 1 ? Qt::ApplicationModal : Qt::NonModal);
  w->setWindowTitle(QString::fromStdString(r.Title));

  if (r.MenuBarVisible && !d_->menuBar) {
    d_->menuBar = fw::detail::NewMenuBar(w);
    w->layout()->setMenuBar(d_->menuBar);
  }
  fw::detail::AttachMenus(*this);
  int menuHeight = (d_->menuBar && d_->menuBar->isVisibleTo(w)) ? d_->menuBar->sizeHint().height() : 0;

  if (r.HasBackColor) {
    QPalette pal = d_->content->palette();
    pal.setColor(QPalette::Window, QColor(r.BackColor.Red, r.BackColor.Green, r.BackColor.Blue));
    d_->content->setPalette(pal);
    d_->content->setAutoFillBackground(true);
  }

  d_->content->setMinimumSize(r.MinWidth, r.MinHeight);
  d_->content->setMaximumSize(r.MaxWidth, r.MaxHeight);
  d_->content->resize(r.Width, r.Height);
  w->resize(r.Width, r.Height + menuHeight);
  if (!r.Resizeable) {
    d_->content->setFixedSize(r.Width, r.Height);
    w->setFixedSize(r.Width, r.Height + menuHeight);
  }
}

namespace {

// Makes one control of the record's kind in the window's content area.
template <class C, class R>
Ref<Control> Make(Window& w, QWidget* content, const R& r, const Handler& handler,
                  std::vector<Ref<Control>>& controls) {
  auto c = std::make_shared<C>();
  int32_t index = kNoControlArray;
  if constexpr (requires { r.Index; }) index = r.Index;
  fw::detail::ControlAccess::Attach(*c, r.Name, index, &w);
  controls.push_back(Ref<Control>(c));
  c->impl()->handler = handler;
  if constexpr (std::is_base_of_v<RectControl, C>) c->impl()->widget->setParent(content);
  // The text unit and size come by call, before the record.
  if constexpr (requires { r.TextSize; }) {
    c->TextUnit(r.TextUnit);
    if (r.TextSize > 0) c->TextSize(r.TextSize);
  }
  if constexpr (requires { r.Image; }) {
    if (r.Image) c->Image(r.Image());
  }
  c->Apply(r);
  if constexpr (std::is_base_of_v<RectControl, C>) c->impl()->widget->setVisible(c->Visible());
  return Ref<Control>(c);
}

}  // namespace

void Window::CreateControlsFrom(std::span<const ControlRow> rows) {
  QWidget* content = d_->content;
  for (const ControlRow& row : rows) {
    std::visit(
        [&](const auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, LabelRecord>) Make<Label>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, PushButtonRecord>) Make<PushButton>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, ListboxRecord>) Make<Listbox>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, TextAreaRecord>) Make<TextArea>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, ProgressBarRecord>) Make<ProgressBar>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, LineRecord>) Make<Line>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, ImageWellRecord>) Make<ImageWell>(*this, content, r, row.handler, d_->controls);
          else if constexpr (std::is_same_v<R, TimerRecord>) Make<Timer>(*this, content, r, row.handler, d_->controls);
        },
        row.record);
  }

  // The tab key visits the controls by TabIndex; ties keep the order of creation.
  std::vector<RectControl*> order;
  for (auto& c : d_->controls)
    if (auto* rc = dynamic_cast<RectControl*>(c.get()); rc && (rc->impl()->widget->focusPolicy() & Qt::TabFocus))
      order.push_back(rc);
  std::stable_sort(order.begin(), order.end(),
                   [](RectControl* a, RectControl* b) { return a->TabIndex() < b->TabIndex(); });
  d_->tabOrder.clear();
  for (RectControl* rc : order) d_->tabOrder.emplace_back(rc->impl()->widget);
}
