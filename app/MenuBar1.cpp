/*
 * Builds the menu bar on the first request and hands the same one to later callers. The accessor
 * creates the bar and runs its Constructor, which adds the File menu and then the Edit menu. Items
 * reach their menu through Child, by name, so a menu must be named and appended to the bar before
 * its first item is added.
 */
#include "app/MenuBar1.h"

#include <string>

Ref<class MenuBar1> MenuBar1_implicitInstance;

Ref<class MenuBar1> MenuBar1() {
  if (MenuBar1_implicitInstance.IsNil()) {
    Ref<class MenuBar1> bar = New<class MenuBar1>();
    bar->Constructor();
    // Stored after Constructor has returned, so an exception there leaves the reference nil and
    // the next call starts again with a new bar.
    MenuBar1_implicitInstance = bar;
  }
  return MenuBar1_implicitInstance;
}

void MenuBar1::Constructor() {
  Untitled0();
  Untitled1();
}

void MenuBar1::Untitled0() {
  Ref<MenuItem> fileMenu = New<MenuItem>();
  fileMenu->Name("FileMenu");
  fileMenu->AutoEnable(true);
  fileMenu->Text("ファイル");
  fileMenu->KeyboardShortcut("");
  Append(fileMenu);

  Ref<QuitMenuItem> fileQuit = New<QuitMenuItem>();
  fileQuit->Name("FileQuit");
  fileQuit->AutoEnable(true);
  fileQuit->Text("終了");
  fileQuit->KeyboardShortcut("Cmd+Q");
  Child("FileMenu")->Append(fileQuit);
}

void MenuBar1::Untitled1() {
  Ref<MenuItem> editMenu = New<MenuItem>();
  editMenu->Name("EditMenu");
  editMenu->AutoEnable(true);
  editMenu->Text("編集");
  editMenu->KeyboardShortcut("");
  Append(editMenu);

  // Each item is appended to the menu found by name again; a separator gets no shortcut at all.
  auto add = [this](const char* name, const char* text, const char* shortcut) {
    Ref<MenuItem> item = New<MenuItem>();
    item->Name(name);
    item->AutoEnable(true);
    item->Text(text);
    if (shortcut) item->KeyboardShortcut(shortcut);
    Child("EditMenu")->Append(item);
  };
  add("EditUndo", "元に戻す", "Cmd+Z");
  add("UntitledMenu1", "-", nullptr);
  add("EditCut", "カット", "Cmd+X");
  add("EditCopy", "コピー", "Cmd+C");
  add("EditPaste", "貼り付け", "Cmd+V");
  add("EditClear", "削除", "");
  add("UntitledMenu0", "-", nullptr);
  add("EditSelectAll", "すべてを選択", "Cmd+A");
}
