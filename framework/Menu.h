#pragma once
// Menu bars and menu items. An item's text "-" makes a separator line.
// Items named EditUndo, EditCut, EditCopy, EditPaste, EditClear and
// EditSelectAll drive the standard editing of the focused text control.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Ref.h"

class MenuItem : public std::enable_shared_from_this<MenuItem> {
 public:
  MenuItem() = default;
  virtual ~MenuItem() = default;

  void Name(const std::string& n) { name_ = n; }
  const std::string& Name() const { return name_; }
  void AutoEnable(bool b) { autoEnable_ = b; }
  bool AutoEnable() const { return autoEnable_; }
  void Text(const std::string& t) { text_ = t; }
  const std::string& Text() const { return text_; }
  // Shortcut texts as "Cmd+Q": Cmd is Ctrl on Linux and the Command key on macOS.
  void KeyboardShortcut(const std::string& s) { shortcut_ = s; }
  const std::string& KeyboardShortcut() const { return shortcut_; }

  void Append(Ref<MenuItem> item) { children_.push_back(std::move(item)); }
  int32_t Count() const { return static_cast<int32_t>(children_.size()); }
  Ref<MenuItem> Item(int32_t i) const;  // from 0; nil outside
  Ref<MenuItem> Child(const std::string& name) const;  // nil when none

  virtual bool IsQuitItem() const { return false; }

 private:
  std::string name_, text_, shortcut_;
  bool autoEnable_ = false;
  std::vector<Ref<MenuItem>> children_;
};

// The item that quits the application, by itself.
class QuitMenuItem : public MenuItem {
 public:
  bool IsQuitItem() const override { return true; }
};

// A menu bar: its items are the menus.
class MenuBar : public MenuItem {};

template <class T>
Ref<T> New() {
  return Ref<T>(std::make_shared<T>());
}
