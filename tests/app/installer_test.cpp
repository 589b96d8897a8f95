// Start-up and shut-down: what is on the screen once the program has started,
// the module arrays, the release of everything at the end, whole runs of the
// program ended by each way out, and Ctrl+Q from every screen.

#include <QTimer>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Mac_Font_Show_Screen.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Error_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "screens/Top_Screen.h"

namespace {

using namespace std::chrono_literals;
namespace ft = fw::testing;
using app_test::AppFixture;
using app_test::CatalogueArrays;
using app_test::VisibleNames;
using Names = std::vector<std::string>;

// The arrays as start-up leaves them: every element there and empty.
void ExpectCreatedAndEmpty() {
  // An upper bound of 255 means 256 elements, so the loop includes 255. A failed ASSERT leaves
  // this helper only; the calling test carries on.
  for (StringArray* a : CatalogueArrays()) {
    ASSERT_FALSE(a->IsNil());
    ASSERT_EQ(a->Ubound(), 255);
    for (int32_t i = 0; i <= 255; ++i) ASSERT_EQ((*a)(i), "");
  }
  // The titles have their own bound: 16, which makes 17 elements.
  ASSERT_FALSE(INI::CD_Title.IsNil());
  ASSERT_EQ(INI::CD_Title.Ubound(), 16);
  for (int32_t i = 0; i <= 16; ++i) ASSERT_EQ(INI::CD_Title(i), "");
}

// Uses EXPECT throughout, so that one global left unreleased does not hide the state of the
// others.
void ExpectReleased() {
  for (StringArray* a : CatalogueArrays()) EXPECT_TRUE(a->IsNil());
  EXPECT_TRUE(INI::CD_Title.IsNil());
  EXPECT_EQ(FONT_Name_Set::ID_2, "");
  EXPECT_EQ(OS_Check::Separator1, "");
  EXPECT_EQ(OS_Check::Separator2, "");
  EXPECT_TRUE(MenuBar1_implicitInstance.IsNil());
  EXPECT_TRUE(ft::LiveWindows().empty());
}

using StartUpTest = AppFixture;

// Stops between initialize and Startup, the only point at which the arrays exist and no window
// does yet.
TEST_F(StartUpTest, ArraysExistEmptyBeforeTheFirstWindow) {
  Installer::initialize();
  ExpectCreatedAndEmpty();
  EXPECT_TRUE(ft::LiveWindows().empty());
}

TEST_F(StartUpTest, OnlyTheSplashIsOnScreenWithTheMenuBarInstalled) {
  Installer::initialize();
  Installer::Startup();

  EXPECT_EQ(VisibleNames(), Names{Top_Screen::kClassName});
  ASSERT_NE(App(), nullptr);
  ASSERT_FALSE(MenuBar1_implicitInstance.IsNil());
  // Compares the pointers: the application must hold the shared menu bar itself, not an equal
  // second one.
  EXPECT_EQ(App()->MenuBar().get(), MenuBar1_implicitInstance.get());
  // The first entry of each inner list is the menu's own title, followed by its items.
  std::vector<std::vector<std::string>> menus = ft::MenuTexts(Top_Screen());
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_EQ(menus[0][0], "ファイル");
  EXPECT_EQ(menus[1][0], "編集");
}

// Gives the globals values before shut-down, since a release that did nothing would go unnoticed
// on globals that were still empty.
TEST_F(StartUpTest, ShutDownReleasesTheMenuBarAndTheModuleGlobals) {
  Installer::initialize();
  Installer::Startup();
  // Run for its side effect: it sets both separators to ":", which finalize then has to clear.
  OS_Check::OS_Check();
  FONT_Name_Set::ID_2 = "3";
  // The accessor builds the welcome screen and Hide takes it off view, so shut-down meets a hidden
  // window as well as the splash.
  Mac_Message_Screen().Hide();

  Installer::finalize();

  ExpectReleased();
  // The application object is still there after finalize; only its menu bar has gone.
  EXPECT_TRUE(App()->MenuBar().IsNil());
}

// A whole run of the program, with a driver that acts as the user once the event loop runs.
class WholeRunTest : public AppFixture {
 protected:
  int Run(std::function<void()> driver) {
    // As a user would: once start-up has put the splash on view, not in one of its yields.
    ft::OnceWhen ready([] { return !ft::VisibleWindows().empty(); },
                       [this, driver] {
                         driverRan_ = true;
                         driver();
                       });
    return Installer::main();
  }
  bool driverRan_ = false;
};

TEST_F(WholeRunTest, AbortFromTheWelcomeScreenEndsTheRunWithZero) {
  Names atStart;
  bool menuBarInstalled = false;
  int status = Run([&] {
    // What start-up left is recorded inside the driver, because everything is released by the time
    // Run returns.
    atStart = VisibleNames();
    menuBarInstalled = !MenuBar1_implicitInstance.IsNil() && App()->MenuBar().get() == MenuBar1_implicitInstance.get();
    ExpectCreatedAndEmpty();
    // The splash window's timer opens the welcome screen; the accessor would build one itself.
    auto welcomeShown = [] {
      for (Window* w : ft::VisibleWindows())
        if (w->FullClassName() == Mac_Message_Screen::kClassName) return true;
      return false;
    };
    // The splash timer takes 3000 ms, so six seconds leave room to spare. On a timeout the status
    // 9 makes the check for 0 below fail.
    if (!ft::WaitUntil(welcomeShown, 6s)) return Quit(9);
    // The way out takes two clicks: the welcome screen's button opens the confirmation, and the
    // confirmation's button ends the run.
    ft::Click(*Mac_Message_Screen().PushButton2());
    ft::Click(*Mac_Cansel_Screen().PushButton2());
  });

  EXPECT_TRUE(driverRan_);
  EXPECT_EQ(atStart, Names{Top_Screen::kClassName});
  EXPECT_TRUE(menuBarInstalled);
  EXPECT_EQ(status, 0);
  ExpectReleased();
}

// Needs no wait, because the splash is already on view when the driver starts.
TEST_F(WholeRunTest, TheMenuQuitItemEndsTheRunWithZero) {
  int status = Run([] { ft::Type(Top_Screen(), "Ctrl+Q"); });
  EXPECT_TRUE(driverRan_);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(sandbox_.Messages().empty());
  ExpectReleased();
}

// The close box on the last window on view ends a whole run as the quit item
// does: status 0, everything released, the temporary folder gone.
struct LastWindow {
  const char* name;
  Window& (*open)();
};

// Found by GoogleTest through the argument's type, so a failure shows the label and not the bytes
// of the struct.
void PrintTo(const LastWindow& l, std::ostream* os) { *os << l.name; }

const LastWindow kLastWindows[] = {
    {"Splash", []() -> Window& { return Top_Screen(); }},
    {"Welcome", []() -> Window& { return Mac_Message_Screen(); }},
    {"Agreement", []() -> Window& { return Mac_Licence_Screen(); }},
    {"Selection", []() -> Window& { return Mac_Font_Show_Screen(); }},
    {"Install", []() -> Window& { return Mac_Font_Install_Screen(); }},
    {"Finished", []() -> Window& { return Mac_Thanks_Screen(); }},
};

class LastWindowTest : public WholeRunTest, public ::testing::WithParamInterface<LastWindow> {};

// Closing a window ends the run only when no other is on view, so the test first brings the screen
// down to one.
TEST_P(LastWindowTest, ItsCloseBoxEndsTheRunWithZero) {
  std::filesystem::path temporary;
  Names onView;
  int status = Run([&] {
    // The path is copied while the folder exists, to be checked once the run has removed it.
    temporary = SpecialFolder::Temporary()->NativePath();
    Window& last = GetParam().open();
    // Opening any screen but the splash leaves the splash on view beside it, and that one has to
    // go first.
    for (Window* w : ft::VisibleWindows())
      if (w != &last) w->Hide();
    onView = VisibleNames();
    ft::CloseBox(last);
  });
  EXPECT_TRUE(driverRan_);
  EXPECT_EQ(onView.size(), 1u) << "only the window closed was on view";
  EXPECT_EQ(status, 0);
  // An empty path does not exist either, so without this line the next check could pass with no
  // folder ever named.
  EXPECT_FALSE(temporary.empty());
  EXPECT_FALSE(std::filesystem::exists(temporary));
  ExpectReleased();
}

INSTANTIATE_TEST_SUITE_P(Screens, LastWindowTest, ::testing::ValuesIn(kLastWindows),
                         [](const ::testing::TestParamInfo<LastWindow>& info) { return std::string(info.param.name); });

// A window of the test's own whose timer runs into a nil object, as a fault in a handler would.
class Faulty_Window : public Window {
 public:
  static constexpr const char* kClassName = "Faulty_Window.Faulty_Window";
  explicit Faulty_Window(WindowKey) : Window(kClassName) {}
  // A default Ref is nil, so the arrow throws before Text is reached.
  void Timer1_Action(Timer&) { Ref<Label>()->Text("unreachable"); }

 protected:
  // The window stays invisible; only its timer matters.
  void Layout() override { ApplyRecord(WindowRecord{.Width = 100, .Height = 100, .Title = "faulty", .Visible = false}); }
  void CreateControls() override {
    // Mode 1 fires once, as on the splash, and a period of 0 makes the timer due as soon as the
    // event loop gets to it.
    static const ControlRow rows[] = {
        {TimerRecord{.Name = "Timer1", .Mode = 1, .Period = 0}, On(&Faulty_Window::Timer1_Action)},
    };
    CreateControlsFrom(rows);
  }
};

// The driver only builds the window and returns. The exception comes later, out of the timer's
// handler, and must lead to one message, status 1 and a full release.
TEST_F(WholeRunTest, AnUnhandledExceptionIsReportedAndTheRunShutsDown) {
  int status = Run([] { SharedWindow<Faulty_Window>(); });

  // An ASSERT, because the next line reads the first message.
  ASSERT_EQ(sandbox_.Messages().size(), 1u);
  EXPECT_NE(sandbox_.Messages()[0].find("NilObjectException"), std::string::npos) << sandbox_.Messages()[0];
  EXPECT_EQ(status, 1);
  ExpectReleased();
}

// Ctrl+Q, the File menu's quit item, quits from whichever screen is in front.
struct Front {
  const char* name;
  Window& (*open)();
};

void PrintTo(const Front& f, std::ostream* os) { *os << f.name; }

const Front kFronts[] = {
    {"Splash", []() -> Window& { return Top_Screen(); }},
    {"Welcome", []() -> Window& { return Mac_Message_Screen(); }},
    {"Agreement", []() -> Window& { return Mac_Licence_Screen(); }},
    {"Abort", []() -> Window& { return Mac_Cansel_Screen(); }},
    {"Notice", []() -> Window& { return Mac_Error_Screen(); }},
    {"Finished", []() -> Window& { return Mac_Thanks_Screen(); }},
};

class QuitShortcutTest : public AppFixture, public ::testing::WithParamInterface<Front> {};

// Runs no event loop: the shortcut only has to record the request to quit and its status, and the
// windows stay as they were.
TEST_P(QuitShortcutTest, CtrlQQuitsWithoutAskingFirst) {
  Installer::initialize();
  Installer::Startup();
  // For the splash this returns the window that Startup opened; the other screens are built here
  // and join it on view.
  Window& front = GetParam().open();
  Names before = VisibleNames();

  ft::Type(front, "Ctrl+Q");

  EXPECT_TRUE(Quitting());
  EXPECT_EQ(ft::ExitStatus(), 0);
  // A confirmation opened by the shortcut would add a name to the list. In the Abort case it is on
  // view beforehand and so counts in both lists.
  EXPECT_EQ(VisibleNames(), before) << "no abort confirmation";
}

INSTANTIATE_TEST_SUITE_P(Screens, QuitShortcutTest, ::testing::ValuesIn(kFronts),
                         [](const ::testing::TestParamInfo<Front>& info) { return std::string(info.param.name); });

}  // namespace
