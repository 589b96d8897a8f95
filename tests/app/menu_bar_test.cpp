// The menu bar: its menus and items, the one shared instance, and how a window shows it.

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "screens/Mac_Message_Screen.h"

namespace {

namespace ft = fw::testing;
using app_test::AppFixture;

// The expected state of one menu entry. An empty shortcut means that it has none, and the text "-"
// marks a separator.
struct Item {
  const char* name;
  const char* text;
  const char* shortcut;
  bool quits;
};

struct Menu {
  Item title;
  std::vector<Item> items;
};

// The order of the rows is part of the check, since menus and items are compared by index. The
// separators are named out of sequence, UntitledMenu1 before UntitledMenu0.
const Menu kMenus[] = {
    {{"FileMenu", "ファイル", "", false}, {{"FileQuit", "終了", "Cmd+Q", true}}},
    {{"EditMenu", "編集", "", false},
     {{"EditUndo", "元に戻す", "Cmd+Z", false},
      {"UntitledMenu1", "-", "", false},
      {"EditCut", "カット", "Cmd+X", false},
      {"EditCopy", "コピー", "Cmd+C", false},
      {"EditPaste", "貼り付け", "Cmd+V", false},
      {"EditClear", "削除", "", false},
      {"UntitledMenu0", "-", "", false},
      {"EditSelectAll", "すべてを選択", "Cmd+A", false}}},
};

void ExpectItem(const Ref<MenuItem>& actual, const Item& expected) {
  // Adds the item's name to each failure below, which would otherwise not tell which of the
  // entries was wrong.
  SCOPED_TRACE(expected.name);
  ASSERT_FALSE(actual.IsNil());
  EXPECT_EQ(actual->Name(), expected.name);
  EXPECT_EQ(actual->Text(), expected.text);
  EXPECT_EQ(actual->KeyboardShortcut(), expected.shortcut);
  EXPECT_EQ(actual->IsQuitItem(), expected.quits);
  EXPECT_TRUE(actual->AutoEnable());
}

using MenuBarTest = AppFixture;

TEST_F(MenuBarTest, HoldsTheFileAndEditMenusInOrder) {
  Ref<class MenuBar1> bar = MenuBar1();
  ASSERT_EQ(bar->Count(), 2);
  for (int32_t m = 0; m < 2; ++m) {
    Ref<MenuItem> menu = bar->Item(m);
    ExpectItem(menu, kMenus[m].title);
    // Has to be an ASSERT: the loop runs to the real menu's count and would read past the expected
    // items if there were more.
    ASSERT_EQ(menu->Count(), static_cast<int32_t>(kMenus[m].items.size()));
    for (int32_t i = 0; i < menu->Count(); ++i) ExpectItem(menu->Item(i), kMenus[m].items[i]);
  }
}

// Besides comparing pointers, it counts again after the second call: filling the same bar twice
// would give 4 menus and not 2.
TEST_F(MenuBarTest, IsBuiltOnceAndShared) {
  Ref<class MenuBar1> first = MenuBar1();
  Ref<class MenuBar1> second = MenuBar1();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(MenuBar1_implicitInstance.get(), first.get());
  EXPECT_EQ(second->Count(), 2);
  EXPECT_EQ(second->Child("EditMenu")->Count(), 8);
}

TEST_F(MenuBarTest, AWindowShowsItWithItsShortcuts) {
  Installer::NewAppInstance();
  class Mac_Message_Screen& welcome = Mac_Message_Screen();
  // Here the shortcuts read Ctrl where the items themselves hold Cmd. A tab parts text from
  // shortcut, and an entry without a shortcut has no tab.
  const std::vector<std::vector<std::string>> expected = {
      {"ファイル", "終了\tCtrl+Q"},
      {"編集", "元に戻す\tCtrl+Z", "-", "カット\tCtrl+X", "コピー\tCtrl+C", "貼り付け\tCtrl+V", "削除", "-",
       "すべてを選択\tCtrl+A"},
  };
  EXPECT_EQ(ft::MenuTexts(welcome), expected);
  EXPECT_TRUE(ft::Screenshot(welcome, std::filesystem::path(OTF_SCREENSHOT_DIR) / "Mac_Message_Screen-menu-bar.png"));
}

// The overflow button appears when the menus do not fit; its icon, read only
// then, is the style's own.
TEST_F(MenuBarTest, ItsOverflowButtonShowsTheStylesIcon) {
  Installer::NewAppInstance();
  class Mac_Message_Screen& welcome = Mac_Message_Screen();
  QMenuBar* bar = ft::WidgetOf(welcome)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // Qt's own internal object name for the button. It is found while still hidden, before the bar
  // is narrowed.
  auto* button = bar->findChild<QToolButton*>("qt_menubar_ext_button");
  ASSERT_NE(button, nullptr);
  // Too narrow for the two menus, which forces the overflow.
  bar->setFixedWidth(40);
  // Lets Qt handle the pending layout events; the button's visibility is read straight afterwards.
  QCoreApplication::processEvents();
  EXPECT_TRUE(button->isVisible());

  // The application's style is a proxy around another one. The expected icon is taken from the
  // style beneath, so that anything the proxy did to the icon would show as a difference.
  auto* style = dynamic_cast<QProxyStyle*>(QApplication::style());
  ASSERT_NE(style, nullptr);
  const QIcon expected = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
  ASSERT_FALSE(expected.isNull());
  // Compares at the button's own size and at two fixed ones, as an icon may hold a different image
  // for each size.
  for (const QSize size : {button->iconSize(), QSize(16, 16), QSize(32, 32)}) {
    const QImage shown = button->icon().pixmap(size).toImage();
    // Two null images compare equal, so an icon that drew nothing has to be ruled out separately.
    EXPECT_FALSE(shown.isNull());
    EXPECT_EQ(shown, expected.pixmap(size).toImage()) << size.width();
  }
}

}  // namespace
