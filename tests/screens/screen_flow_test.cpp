// How the shell's screens follow each other: the splash window's timer, the
// welcome and agreement screens' buttons, the abort confirmation, the quit
// buttons, and closing windows.

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "install/Mac_Font_Show_Screen.h"
#include "resources/texts.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Error_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "screens/Top_Screen.h"
#include "screens_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace ft = fw::testing;
using screens_test::IsLive;
using screens_test::ScreensFixture;
using screens_test::VisibleNames;
using Names = std::vector<std::string>;

// The class names are copied into strings so that the tests can build Names lists from them and
// compare these with VisibleNames(). Those comparisons are between vectors, so the order of the
// names counts too.
const std::string kSplash = Top_Screen::kClassName;
const std::string kWelcome = Mac_Message_Screen::kClassName;
const std::string kAgreement = Mac_Licence_Screen::kClassName;
const std::string kAbort = Mac_Cansel_Screen::kClassName;
const std::string kNotice = Mac_Error_Screen::kClassName;

// Notes, when a window with the title comes into view, whether another widget was on view then.
class ShowWatcher : public QObject {
 public:
  ShowWatcher(QString title, QWidget* other) : title_(std::move(title)), other_(other) {
    // The filter sits on the application, not on a widget, so it can catch a window that does not
    // exist yet when the watcher is made.
    qApp->installEventFilter(this);
  }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  bool seen = false;
  bool otherVisible = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Other objects than widgets can get a Show event as well, so isWidgetType() has to hold
    // before the cast below is valid.
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      // Child widgets get Show events too, so isWindow() keeps them out. Once seen is set, a later
      // showing cannot overwrite what the first one recorded.
      if (w->isWindow() && w->windowTitle() == title_ && !seen) {
        seen = true;
        // Read while the new window is being shown. Once the wait in the test has returned, the
        // other widget may already be hidden, and the order of the two steps could no longer be
        // told.
        otherVisible = other_->isVisible();
      }
    }
    // The base class returns false, so the event goes on to its receiver and watching changes
    // nothing on the screens.
    return QObject::eventFilter(o, e);
  }

 private:
  QString title_;
  // Not owned. It is read when the first matching window shows, so the widget has to live at least
  // until then.
  QWidget* other_;
};

using SplashTest = ScreensFixture;

TEST_F(SplashTest, SupportedSystemOpensTheWelcomeScreenAfterTheTimerThenHidesTheSplash) {
  // Taken before the splash is built, so elapsed covers the timer's whole wait and cannot come out
  // short because of slow window creation.
  auto start = std::chrono::steady_clock::now();
  // A function of the same name hides the class, so the type has to be written with the word
  // class. Before :: the lookup skips functions, which is why Top_Screen::kClassName needs no such
  // help.
  class Top_Screen& splash = Top_Screen();
  EXPECT_EQ(VisibleNames(), Names{kSplash});
  ShowWatcher watcher("OpenType Font", ft::WidgetOf(splash));

  // The 6 seconds are only an upper limit for a slow machine. The lower bound of 3000 ms is
  // checked separately below.
  ASSERT_TRUE(ft::WaitUntil([] { return IsLive(Mac_Message_Screen::kClassName); }, 6s));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 3000ms) << "after " << std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()
                             << " ms";

  EXPECT_TRUE(watcher.seen);
  EXPECT_TRUE(watcher.otherVisible) << "the splash hides only after the welcome screen is on view";
  EXPECT_EQ(VisibleNames(), Names{kWelcome});
  EXPECT_TRUE(IsLive(Top_Screen::kClassName)) << "hidden, not closed";
  EXPECT_FALSE(IsLive(Mac_Error_Screen::kClassName));
  EXPECT_EQ(OS_Error_Check::osCheck, 222);
}

TEST_F(SplashTest, ClosingTheSplashBeforeTheTimerEndsTheProgram) {
  ft::CloseBox(Top_Screen());
  // Waits 400 ms past the 3000 ms that the test above requires, so a timer that outlived its
  // window would have fired by now and left a live window behind.
  ft::Pump(3400ms);
  EXPECT_TRUE(ft::LiveWindows().empty()) << "the timer opened nothing";
  EXPECT_TRUE(Quitting()) << "it was the last window on view";
  EXPECT_EQ(ft::ExitStatus(), 0);
}

struct Unsupported {
  // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
  // underscores, and no name twice.
  const char* name;
  std::optional<int32_t> version;
  // The value expected in OS_Error_Check::osCheck. 0 does not mean success here: the table expects
  // it both for 0x1004 and for a system that gives no answer, and the notice opens in both cases.
  int32_t code;
};

void PrintTo(const Unsupported& u, std::ostream* os) { *os << u.name; }

const Unsupported kUnsupported[] = {
    {"MacOSX106", 0x1068, 2},
    {"MacOS9", 0x922, 1},
    {"MacOSX100", 0x1004, 0},
    {"NoAnswer", std::nullopt, 0},
};

// The fixture is a GoogleTest test class already, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class UnsupportedSystemTest : public ScreensFixture, public ::testing::WithParamInterface<Unsupported> {};

TEST_P(UnsupportedSystemTest, OpensTheNoticeOverTheSplash) {
  // Set before the splash is first referred to, so the check finds this version whenever it runs.
  sandbox_.Host().SetSystemVersion(GetParam().version);
  // The three seconds are the supported-system test's to wait; here only the branch matters.
  Top_Screen().Timer1()->Period(1);

  ASSERT_TRUE(ft::WaitUntil([] { return IsLive(Mac_Error_Screen::kClassName); }, 2s));
  // The parentheses around the list are needed: the preprocessor would otherwise split the macro's
  // arguments at the comma inside the braces.
  EXPECT_EQ(VisibleNames(), (Names{kSplash, kNotice}));
  EXPECT_FALSE(IsLive(Mac_Message_Screen::kClassName));
  EXPECT_EQ(OS_Error_Check::osCheck, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Codes, UnsupportedSystemTest, ::testing::ValuesIn(kUnsupported),
                         [](const ::testing::TestParamInfo<Unsupported>& info) { return std::string(info.param.name); });

using WelcomeTest = ScreensFixture;

TEST_F(WelcomeTest, NextShowsTheAgreementAndHidesTheWelcomeScreen) {
  class Mac_Message_Screen& welcome = Mac_Message_Screen();
  ft::Click(*welcome.PushButton1());
  EXPECT_EQ(VisibleNames(), Names{kAgreement});
  EXPECT_TRUE(IsLive(Mac_Message_Screen::kClassName));
}

TEST_F(WelcomeTest, AbortAnsweredNoReturnsToTheWelcomeScreenWithOneSharedDialog) {
  class Mac_Message_Screen& welcome = Mac_Message_Screen();
  ft::Click(*welcome.PushButton2());
  EXPECT_EQ(VisibleNames(), (Names{kWelcome, kAbort}));
  // Kept to compare with the dialog of the second click. As the window is shown to be still live
  // in between, an equal address means the same object and not a new one in reused memory.
  Window* dialog = &Mac_Cansel_Screen();

  ft::Click(*Mac_Cansel_Screen().PushButton1());
  EXPECT_EQ(VisibleNames(), Names{kWelcome});
  EXPECT_TRUE(IsLive(Mac_Cansel_Screen::kClassName)) << "hidden, not closed";

  ft::Click(*welcome.PushButton2());
  EXPECT_EQ(&Mac_Cansel_Screen(), dialog);
  EXPECT_EQ(VisibleNames(), (Names{kWelcome, kAbort}));

  // The dialog answered no again, the welcome screen's other button still leads on.
  ft::Click(*Mac_Cansel_Screen().PushButton1());
  ft::Click(*welcome.PushButton1());
  EXPECT_EQ(VisibleNames(), Names{kAgreement});
  EXPECT_FALSE(Quitting());
}

using AgreementTest = ScreensFixture;

TEST_F(AgreementTest, DeclineAnsweredNoLeavesTheAgreementAsTheUserLeftIt) {
  class Mac_Licence_Screen& agreement = Mac_Licence_Screen();
  ft::Click(*agreement.TextArea1());
  ft::Type(agreement, "X");
  const std::string typed = agreement.TextArea1()->Text();
  // Sizes are in bytes, and X takes one byte in UTF-8, so exactly one more is expected although
  // the agreement itself is mostly multi-byte text.
  ASSERT_EQ(typed.size(), std::string(texts::kLicenceAgreement).size() + 1) << "one letter typed in";

  ft::Click(*agreement.PushButton2());
  EXPECT_EQ(VisibleNames(), (Names{kAgreement, kAbort}));
  ft::Click(*Mac_Cansel_Screen().PushButton1());

  EXPECT_EQ(VisibleNames(), Names{kAgreement});
  EXPECT_EQ(&Mac_Licence_Screen(), &agreement);
  // The typed letter is the mark: a screen rebuilt or refilled from the resource text would have
  // lost it.
  EXPECT_EQ(agreement.TextArea1()->Text(), typed);
}

TEST_F(AgreementTest, DeclineTwiceLeavesOneDialog) {
  class Mac_Licence_Screen& agreement = Mac_Licence_Screen();
  ft::Click(*agreement.PushButton2());
  agreement.PushButton2()->Push();
  int dialogs = 0;
  // Counts live windows, not just visible ones, so a second dialog that was built but hidden would
  // be found too. Each comparison adds 0 or 1.
  for (Window* w : ft::LiveWindows()) dialogs += w->FullClassName() == kAbort;
  EXPECT_EQ(dialogs, 1);
}

TEST_F(AgreementTest, AcceptWithNoDiscOpensTheEmptySelectionAndHidesTheAgreement) {
  OS_Check::OS_Check();  // the splash window's check, which has always run by then
  ft::Click(*Mac_Licence_Screen().PushButton1());
  EXPECT_EQ(VisibleNames(), Names{Mac_Font_Show_Screen::kClassName});
  EXPECT_TRUE(IsLive(Mac_Licence_Screen::kClassName));
  EXPECT_EQ(Mac_Font_Show_Screen().Listbox1()->ListCount(), 0);
  EXPECT_FALSE(Target_Folder::g_install);
}

// 同意する runs the disc scan, which yields: a second click on it, or on
// 同意しない, while it scans is dropped, and the selection screen stands alone.
struct ClickDuringTheScan {
  const char* label;
  // A pointer to the accessor, not the button itself, because the screen does not exist when the
  // parameters are made. The test applies it to its own agreement window.
  Ref<PushButton> (Mac_Licence_Screen::*button)() const;
};

void PrintTo(const ClickDuringTheScan& c, std::ostream* os) { *os << c.label; }

class AcceptScanTest : public ScreensFixture, public ::testing::WithParamInterface<ClickDuringTheScan> {};

TEST_P(AcceptScanTest, DropsClicksOnTheAgreement) {
  OS_Check::OS_Check();
  // With an interval of 0 ms no time has to pass between two yields, so even a short scan leaves
  // room for the second click.
  ft::SetYieldInterval(0ms);
  class Mac_Licence_Screen& agreement = Mac_Licence_Screen();
  bool clicked = false;
  // A title for disc 1 is the sign that the scan is under way. The object is set up before the
  // click that starts the scan, and its action refers to the locals clicked and agreement.
  ft::OnceWhen duringTheScan([] { return !INI::CD_Title(1).empty(); }, [&] {
    clicked = true;
    ft::Click(*(agreement.*GetParam().button)());
  });
  ft::Click(*agreement.PushButton1());
  // Without this the test would pass even if the second click had never been made.
  ASSERT_TRUE(clicked);
  // Gives a click that was queued instead of dropped the time to take effect before the windows
  // are checked.
  ft::Pump(20ms);
  EXPECT_EQ(VisibleNames(), Names{Mac_Font_Show_Screen::kClassName});
  EXPECT_FALSE(IsLive(Mac_Cansel_Screen::kClassName));
}

INSTANTIATE_TEST_SUITE_P(Buttons, AcceptScanTest,
                         ::testing::Values(ClickDuringTheScan{"AcceptAgain", &Mac_Licence_Screen::PushButton1},
                                           ClickDuringTheScan{"Decline", &Mac_Licence_Screen::PushButton2}),
                         [](const ::testing::TestParamInfo<ClickDuringTheScan>& info) { return info.param.label; });

// The buttons that end the run.
struct QuitButton {
  const char* name;
  // Functions instead of references, so that each window is built inside the running test, after
  // the fixture's set-up, and not while the table is initialised.
  Window& (*open)();
  Ref<PushButton> (*button)();
  const char* caption;
};

void PrintTo(const QuitButton& q, std::ostream* os) { *os << q.name; }

// The lambdas that open a window spell out their return type, since a deduced one would be a value
// and not a reference to the live window.
const QuitButton kQuitButtons[] = {
    {"AbortYes", []() -> Window& { return Mac_Cansel_Screen(); }, [] { return Mac_Cansel_Screen().PushButton2(); },
     "はい"},
    {"NoticeQuit", []() -> Window& { return Mac_Error_Screen(); }, [] { return Mac_Error_Screen().PushButton1(); },
     "終了"},
    {"FinishedOK", []() -> Window& { return Mac_Thanks_Screen(); }, [] { return Mac_Thanks_Screen().PushButton1(); },
     "了解"},
};

class QuitButtonTest : public ScreensFixture, public ::testing::WithParamInterface<QuitButton> {};

TEST_P(QuitButtonTest, QuitsWithZeroLeavingTheWindowAsItIs) {
  Window& w = GetParam().open();
  Ref<PushButton> button = GetParam().button();
  // Makes sure the table's accessor leads to the intended button before anything is clicked.
  ASSERT_EQ(button->Caption(), GetParam().caption);
  ft::Click(*button);
  EXPECT_TRUE(Quitting());
  EXPECT_EQ(ft::ExitStatus(), 0);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(ft::PendingException(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Buttons, QuitButtonTest, ::testing::ValuesIn(kQuitButtons),
                         [](const ::testing::TestParamInfo<QuitButton>& info) { return std::string(info.param.name); });

// The close box of each screen: closing destroys the window, and the next
// reference builds a fresh one; the two small windows have no close box. The
// menu bar lives in the windows, so closing the last one on view quits as its
// quit item does; closing one of two, or hiding the last, ends nothing.
struct CloseCase {
  const char* name;
  Window& (*open)();
  Ref<PushButton> (*button)();
  // False for a window that must stay live and on view when its close box is pressed.
  bool closable;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

const CloseCase kCloseCases[] = {
    {"Welcome", []() -> Window& { return Mac_Message_Screen(); }, [] { return Mac_Message_Screen().PushButton1(); },
     true},
    {"Agreement", []() -> Window& { return Mac_Licence_Screen(); }, [] { return Mac_Licence_Screen().PushButton1(); },
     true},
    {"Selection", []() -> Window& { return Mac_Font_Show_Screen(); },
     [] { return Mac_Font_Show_Screen().PushButton2(); }, true},
    {"Finished", []() -> Window& { return Mac_Thanks_Screen(); }, [] { return Mac_Thanks_Screen().PushButton1(); },
     true},
    {"Abort", []() -> Window& { return Mac_Cansel_Screen(); }, [] { return Mac_Cansel_Screen().PushButton1(); },
     false},
    {"Notice", []() -> Window& { return Mac_Error_Screen(); }, [] { return Mac_Error_Screen().PushButton1(); },
     false},
};

class CloseBoxTest : public ScreensFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseBoxTest, OnTheLastVisibleWindowQuitsWithZero) {
  const CloseCase& c = GetParam();
  Window& w = c.open();
  // Copied before the close, because w must not be used once its window is destroyed.
  const std::string className = w.FullClassName();
  ASSERT_EQ(VisibleNames(), Names{className});

  ft::CloseBox(w);
  ft::Pump(20ms);
  // Both outcomes are tested: Welcome is closable, so the program quits and the window is gone,
  // while Abort stays live and nothing ends.
  EXPECT_EQ(Quitting(), c.closable);
  if (c.closable) {
    EXPECT_EQ(ft::ExitStatus(), 0);
  }
  EXPECT_EQ(IsLive(className.c_str()), !c.closable);
}

TEST_P(CloseBoxTest, OnOneOfTwoVisibleWindowsEndsNothing) {
  const CloseCase& c = GetParam();
  Top_Screen().Timer1()->Mode(0);  // the splash stays on view and opens nothing
  Window& w = c.open();
  const std::string className = w.FullClassName();
  const std::string caption = c.button()->Caption();
  // Marks this very window, so the last check can tell it from one built anew. The design's
  // caption has to be saved first.
  c.button()->Caption("changed");

  ft::CloseBox(w);
  ft::Pump(20ms);
  EXPECT_FALSE(Quitting());
  EXPECT_EQ(IsLive(className.c_str()), !c.closable);
  EXPECT_EQ(VisibleNames(), c.closable ? Names{kSplash} : (Names{kSplash, className}));

  // Built again from its design when it was closed, unchanged when it could not be.
  c.open();
  // For Welcome the caption is the saved one again, as open() built a new window; for Abort it is
  // still "changed", as open() returned the old one.
  EXPECT_EQ(c.button()->Caption(), c.closable ? caption : "changed");
}

TEST_P(CloseBoxTest, HidingTheLastVisibleWindowEndsNothing) {
  Window& w = GetParam().open();
  w.Hide();
  ft::Pump(20ms);
  EXPECT_FALSE(Quitting());
  // Here w may still be used after the pump, since hiding, unlike closing, leaves the window in
  // existence.
  EXPECT_TRUE(IsLive(w.FullClassName().c_str()));
}

INSTANTIATE_TEST_SUITE_P(Screens, CloseBoxTest, ::testing::ValuesIn(kCloseCases),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

}  // namespace
