#pragma once
// Windows. Each screen is a subclass with one shared instance, found by its full
// class name: the accessor builds the window, visible, when none is live, and
// returns the live one, hidden or shown, unchanged otherwise.
//
// Building a window raises Layout (apply the window record), CreateControls
// (make the controls from their records) and Open, in that order; the window
// comes into view after Open when its record says Visible. Hide keeps the
// window and its controls; Close destroys it, and the next reference builds a
// fresh one. A window closed while a handler runs is destroyed only once the
// event loop has it back, so no handler ever runs on a destroyed window.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/Records.h"
#include "framework/Ref.h"

class Window;
template <class W>
W& SharedWindow();

// Only SharedWindow makes one, so a screen is never built but through its accessor.
class WindowKey {
  WindowKey() = default;
  template <class W>
  friend W& SharedWindow();
};

namespace fw::detail {
Window* GetImplicitWindow(const std::string& fullClassName);
void Construct(Window& w);
struct WindowAccess;
}  // namespace fw::detail

class Window {
 public:
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void Show();
  void Hide();
  void Close();
  // Redraws the window; with immediately true, before returning.
  void Refresh(bool immediately = true);

  bool Visible() const;   // on the screen
  bool Closed() const;
  const std::string& FullClassName() const;

  // The values of the window's record, as applied.
  const WindowRecord& Record() const;
  std::string Title() const;
  int32_t Width() const;
  int32_t Height() const;

  // The picture drawn behind the controls; nil draws none.
  void Backdrop(Ref<Picture> p);
  Ref<Picture> Backdrop() const;

  // The control registered under the name, or nil.
  Ref<Control> ControlByName(const std::string& name) const;
  template <class C>
  Ref<C> ControlAs(const std::string& name) const {
    return ControlByName(name).template As<C>();
  }
  // The controls in creation order.
  const std::vector<Ref<Control>>& Controls() const;

  struct Impl;
  Impl* impl() const { return d_.get(); }

 protected:
  explicit Window(const char* fullClassName);

  // The window's events while it is built.
  virtual void Layout() {}
  virtual void CreateControls() {}
  virtual void Event_Open() {}

  // Applies the window's design record.
  void ApplyRecord(const WindowRecord& r);
  // Makes each control in order: a new control, registered under its name,
  // its text unit and size set, its record applied, its handler bound; each
  // finished before the next begins.
  void CreateControlsFrom(std::span<const ControlRow> rows);

 private:
  friend struct fw::detail::WindowAccess;
  friend void fw::detail::Construct(Window& w);
  std::unique_ptr<Impl> d_;
};

// The shared instance of W, found by its full class name W::kClassName.
template <class W>
W& SharedWindow() {
  if (Window* w = fw::detail::GetImplicitWindow(W::kClassName)) return static_cast<W&>(*w);
  W* w = new W(WindowKey{});
  fw::detail::Construct(*w);
  return *w;
}
