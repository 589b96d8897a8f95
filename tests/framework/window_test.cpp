// Windows built from design records, shared instances, events, timers,
// quitting, the quit signals, the yield and the report of unhandled exceptions.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ostream>
#include <thread>

#include <utility>

#include <gtest/gtest.h>

#include "framework/Testing.h"

using namespace std::chrono_literals;
namespace ft = fw::testing;

namespace {

// Opens small windows built from records, feeds them clicks, keys, timers and signals, and
// compares the log of handlers that ran. Each handler appends a word to g_events and then calls a
// hook, so a test can place its own code, often a loop of yields, inside a running handler. Input
// meant for a yielding handler is posted with a zero-delay timer, so it arrives while that handler
// yields. Log and hooks are globals because the windows are shared instances built on first
// reference; SetUp clears them before a window exists and TearDown resets the runtime. The signal
// tests keep out of this state and judge a child process by how it ends.
int g_opens = 0;
std::vector<std::string> g_events;
// Stays set after a click, so a second click runs it again. Hooks mostly capture a test's locals
// by reference and mean nothing once that test has returned.
std::function<void()> g_onButton;
std::function<void()> g_onButton2;
// Good for one change only: the handler empties it before calling it.
std::function<void()> g_onChange;
std::function<void()> g_onOtherOpen;
// How deep each button's handler runs inside itself now, and at most.
int g_depth[2] = {0, 0};
// Only this array is reset in SetUp. g_depth comes back to zero by itself, because each Depth
// takes its own count off again, also when an exception leaves the handler.
int g_deepest[2] = {0, 0};

// Counts a handler as running for as long as it lives.
class Depth {
 public:
  explicit Depth(int button) : button_(button) {
    // The count goes up before it is compared, so a first entry records 1 and an entry inside a
    // running handler records 2.
    g_deepest[button_] = std::max(g_deepest[button_], ++g_depth[button_]);
  }
  ~Depth() { --g_depth[button_]; }
  // A copy would take one count off twice, once for each destructor.
  Depth(const Depth&) = delete;
  Depth& operator=(const Depth&) = delete;

 private:
  int button_;
};

// Yields on every call for the given number of passes, a little time apart.
void YieldPasses(int passes) {
  // A yield may throw to stop the handler, so the loop can end before its count is reached.
  for (int i = 0; i < passes; ++i) {
    std::this_thread::sleep_for(2ms);
    Yield();
  }
}

// A small window of the tests' own with one control of each kind that takes input.
class Probe_Window : public Window {
 public:
  static constexpr const char* kClassName = "Probe_Window.Probe_Window";
  explicit Probe_Window(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const { return ControlAs<Label>("Label1"); }
  Ref<PushButton> PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
  Ref<PushButton> PushButton2() const { return ControlAs<PushButton>("PushButton2"); }
  Ref<Listbox> Listbox1() const { return ControlAs<Listbox>("Listbox1"); }
  Ref<ProgressBar> ProgressBar1() const { return ControlAs<ProgressBar>("ProgressBar1"); }
  Ref<Timer> Timer1() const { return ControlAs<Timer>("Timer1"); }
  // CreateControls has no row of this name, so the lookup yields a nil reference, and using it is
  // the tests' way to raise a NilObjectException.
  Ref<Label> Missing() const { return ControlAs<Label>("Missing"); }

  void PushButton1_Action(PushButton&) {
    // Made before the hook is called, so that a second click arriving while the hook yields is
    // counted as depth 2.
    Depth depth(0);
    // Logged before the hook runs, so the click shows in the log even when a yield in the hook
    // throws and nothing after it runs.
    g_events.push_back("click");
    if (g_onButton) g_onButton();
  }
  void PushButton2_Action(PushButton&) {
    Depth depth(1);
    g_events.push_back("click2");
    if (g_onButton2) g_onButton2();
  }
  void Listbox1_Change(Listbox& l) {
    std::string rows;
    // One digit for each row from the top, 1 for selected: with the first and third of three rows
    // selected the event reads "change 101".
    for (int i = 0; i < l.ListCount(); ++i) rows += l.Selected(i) ? "1" : "0";
    g_events.push_back("change " + rows);
    // The hook is moved out of the global before the call. A change that came while it runs would
    // find the global empty and not start it again.
    if (g_onChange) std::exchange(g_onChange, nullptr)();
  }
  void Timer1_Action(Timer&) { g_events.push_back("timer"); }

 protected:
  void Layout() override {
    ApplyRecord(WindowRecord{.Placement = 2, .Width = 320, .Height = 200, .Frame = 4, .Title = "プローブ"});
  }
  void CreateControls() override {
    // Built once and used again for every later instance of the window. That works because the
    // rows name handlers by member pointer and hold no window. The TabIndex values deliberately
    // differ from the order of the rows, so a test can tell the two apart.
    static const ControlRow rows[] = {
        {LabelRecord{.Name = "Label1", .Left = 10, .Top = 10, .Width = 200, .Height = 40, .TabIndex = 2,
                     .Text = "一行目\r二行目", .TextSize = 14, .Bold = true, .TextColor = RGB(0xBB, 0x03, 0x03),
                     .Multiline = true}},
        {PushButtonRecord{.Name = "PushButton1", .Left = 220, .Top = 160, .Width = 80, .Height = 20, .TabIndex = 1,
                          .Caption = "次へ", .Default = true, .TextSize = 12},
         On(&Probe_Window::PushButton1_Action)},
        {PushButtonRecord{.Name = "PushButton2", .Left = 220, .Top = 130, .Width = 80, .Height = 20, .TabIndex = 3,
                          .Caption = "止める", .TextSize = 12},
         On(&Probe_Window::PushButton2_Action)},
        {ListboxRecord{.Name = "Listbox1", .Left = 10, .Top = 60, .Width = 200, .Height = 100, .TabIndex = 0,
                       .SelectionType = 1, .TextSize = 12, .Bold = true},
         On(&Probe_Window::Listbox1_Change)},
        {ProgressBarRecord{.Maximum = 100, .Height = 10, .Width = 100, .Top = 170, .Left = 10, .Name = "ProgressBar1"}},
        {TimerRecord{.Name = "Timer1", .Mode = 0, .Period = 50}, On(&Probe_Window::Timer1_Action)},
    };
    CreateControlsFrom(rows);
  }
  void Event_Open() override {
    // Counts instances, since each one opens once: a test reads from it whether a reference found
    // the old window or built a new one.
    ++g_opens;
    // The controls must exist by now, as a nil Listbox1 would throw here. Rows added by the
    // program log no change event.
    Listbox1()->AddRow("a");
    Listbox1()->AddRow("b");
    Listbox1()->AddRow("c");
  }
};

// The function has the name of its class and hides it, so the type has to be written with the word
// class wherever it is meant; the bare name is the call. The first reference builds the window,
// and so does the first one after a close.
class Probe_Window& Probe_Window() { return SharedWindow<class Probe_Window>(); }

// A second window, to tell input to the window whose handler runs from input to another.
class Other_Window : public Window {
 public:
  static constexpr const char* kClassName = "Other_Window.Other_Window";
  explicit Other_Window(WindowKey) : Window(kClassName) {}
  Ref<PushButton> PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
  void PushButton1_Action(PushButton&) { g_events.push_back("other"); }
  void Event_Open() override {
    // Without a hook the opening leaves no trace in the log, so tests that only need a second
    // window can compare g_events without an extra entry.
    if (!g_onOtherOpen) return;
    g_events.push_back("opened");
    // Emptied before the call, so the hook serves one opening and a later instance opens quietly.
    std::exchange(g_onOtherOpen, nullptr)();
  }

 protected:
  void Layout() override {
    ApplyRecord(WindowRecord{.Placement = 2, .Width = 120, .Height = 60, .Frame = 4, .Title = "ほか"});
  }
  void CreateControls() override {
    static const ControlRow rows[] = {
        {PushButtonRecord{.Name = "PushButton1", .Left = 10, .Top = 10, .Width = 80, .Height = 20,
                          .Caption = "押す", .TextSize = 12},
         On(&Other_Window::PushButton1_Action)},
    };
    CreateControlsFrom(rows);
  }
};

class Other_Window& Other_Window() { return SharedWindow<class Other_Window>(); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_opens = 0;
    g_events.clear();
    // A hook left by the test before would refer to locals that no longer exist, so all four are
    // dropped before any window can run them.
    g_onButton = nullptr;
    g_onButton2 = nullptr;
    g_onChange = nullptr;
    g_onOtherOpen = nullptr;
    g_deepest[0] = g_deepest[1] = 0;
  }
  // Runs before the fixture's members are destroyed, so the sandbox is still there while the
  // runtime is reset.
  void TearDown() override { ft::ResetRuntime(); }
  ft::Sandbox sandbox;
};

TEST_F(WindowTest, EveryValueOfTheRecordsReachesTheWidgets) {
  class Probe_Window& w = Probe_Window();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Title(), "プローブ");
  EXPECT_EQ(w.Width(), 320);
  EXPECT_EQ(w.Height(), 200);
  EXPECT_EQ(ft::WidgetOf(w)->windowTitle().toStdString(), "プローブ");

  auto* label = qobject_cast<QLabel*>(ft::WidgetOf(*w.Label1()));
  ASSERT_NE(label, nullptr);
  // The record separates lines with a carriage return. The widget gets a line feed in its place,
  // while Text() below still returns the carriage return.
  EXPECT_EQ(label->text().toStdString(), "一行目\n二行目");
  EXPECT_EQ(w.Label1()->Text(), "一行目\r二行目");
  EXPECT_TRUE(label->wordWrap());
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(label->font().pixelSize(), 14);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0xBB, 0x03, 0x03));
  EXPECT_EQ(label->geometry(), QRect(10, 10, 200, 40));

  auto* button = qobject_cast<QPushButton*>(ft::WidgetOf(*w.PushButton1()));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isDefault());
  EXPECT_EQ(button->text().toStdString(), "次へ");

  auto* list = qobject_cast<QListWidget*>(ft::WidgetOf(*w.Listbox1()));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
  EXPECT_EQ(list->count(), 3);

  // The order follows TabIndex 0, 1 and 3 and not the rows. The label has TabIndex 2 but is no
  // stop for the Tab key, so it drops out.
  EXPECT_EQ(ft::TabOrder(w), (std::vector<std::string>{"Listbox1", "PushButton1", "PushButton2"}));
}

TEST_F(WindowTest, SharedInstanceLivesUntilClosed) {
  class Probe_Window& first = Probe_Window();
  // A caption that differs from the record marks this instance: a window built anew would show 次へ
  // again.
  first.PushButton1()->Caption("変更");
  EXPECT_EQ(&Probe_Window(), &first);
  EXPECT_EQ(Probe_Window().PushButton1()->Caption(), "変更");
  EXPECT_EQ(g_opens, 1);

  first.Hide();
  EXPECT_FALSE(Probe_Window().Visible()) << "a reference leaves a hidden window hidden";
  Probe_Window().Show();
  EXPECT_TRUE(Probe_Window().Visible());

  // No handler is running, so the window goes at once and the reference first must not be used
  // from here on.
  first.Close();
  EXPECT_TRUE(ft::LiveWindows().empty());
  // The new window is built from the records again, so the caption set on the old one is gone and
  // the open count rises to 2.
  class Probe_Window& fresh = Probe_Window();
  EXPECT_EQ(g_opens, 2);
  EXPECT_EQ(fresh.PushButton1()->Caption(), "次へ");
}

TEST_F(WindowTest, ClicksAndSelectionChangesRunTheirHandlers) {
  class Probe_Window& w = Probe_Window();
  ft::Click(*w.PushButton1());
  ft::ClickRow(*w.Listbox1(), 0);
  ft::ClickRow(*w.Listbox1(), 2);
  // A click toggles its row and leaves the others alone. Clicking rows 0, 2 and 0 gives 100, then
  // 101, then 001 once row 0 is off again.
  ft::ClickRow(*w.Listbox1(), 0);
  EXPECT_EQ(g_events, (std::vector<std::string>{"click", "change 100", "change 101", "change 001"}));

  // Emptied so that the check below speaks only of the program's own changes and of the click on a
  // disabled button.
  g_events.clear();
  w.Listbox1()->Selected(1, true);  // the program's own change is no event
  w.Listbox1()->DeleteAllRows();
  w.PushButton1()->Enabled(false);
  ft::Click(*w.PushButton1());
  EXPECT_TRUE(g_events.empty());
}

TEST_F(WindowTest, ControlsAreFoundByNameAndNilIsAnError) {
  class Probe_Window& w = Probe_Window();
  EXPECT_TRUE(w.Missing().IsNil());
  EXPECT_THROW(w.Missing()->Text("x"), NilObjectException);
  EXPECT_TRUE(w.ControlAs<PushButton>("Label1").IsNil()) << "a control of another class is no button";
  // The list has three rows, 0 to 2, so 7 is past its end.
  EXPECT_THROW(w.Listbox1()->Selected(7), OutOfBoundsException);
}

TEST_F(WindowTest, ProgressBarKeepsAValueAboveItsMaximum) {
  class Probe_Window& w = Probe_Window();
  w.ProgressBar1()->Maximum(250);
  // The control keeps 252 although its maximum is 250, while the Qt bar underneath stands at its
  // maximum. A finished install of one font leaves its bar at just these two numbers.
  w.ProgressBar1()->Value(252);
  EXPECT_EQ(w.ProgressBar1()->Value(), 252);
  auto* bar = qobject_cast<QProgressBar*>(ft::WidgetOf(*w.ProgressBar1()));
  EXPECT_EQ(bar->value(), bar->maximum()) << "drawn as a full bar";
}

TEST_F(WindowTest, SingleShotTimerFiresOnceAndNeverForAClosedWindow) {
  class Probe_Window& w = Probe_Window();
  w.Timer1()->Mode(1);
  // The period is 50 ms, so 300 ms would hold about six fires if the timer repeated. It fires once
  // and its mode falls back to 0.
  ft::Pump(300ms);
  EXPECT_EQ(g_events, std::vector<std::string>{"timer"});
  EXPECT_EQ(w.Timer1()->Mode(), 0);

  g_events.clear();
  // Set to repeat and closed before the first 50 ms are over. The 200 ms pumped below would
  // otherwise show several fires.
  w.Timer1()->Mode(2);
  w.Close();
  ft::Pump(200ms);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(WindowTest, WindowClosedByItsOwnHandlerGoesAfterTheHandler) {
  class Probe_Window* w = &Probe_Window();
  std::string seen;
  // Close inside the window's own handler gives up its place as the shared instance at once, but
  // the object lives until the handler returns.
  g_onButton = [&] {
    w->Close();
    // The rest of the handler still has its window and controls.
    seen = w->Label1()->Text();
    // The reference on this line already builds the replacement, which is why g_opens ends at 2.
    EXPECT_NE(&::Probe_Window(), w) << "a closed window is no longer the shared instance";
  };
  ft::Click(*w->PushButton1());
  EXPECT_EQ(seen, "一行目\r二行目");
  // Gives the event loop time to release the closed window, after which the replacement alone is
  // live.
  ft::Pump(20ms);
  EXPECT_EQ(ft::LiveWindows().size(), 1u);
  EXPECT_EQ(g_opens, 2);
}

TEST_F(WindowTest, YieldKeepsPaintingAndStopsWhenTheWindowCloses) {
  class Probe_Window& w = Probe_Window();
  // Built before the handler starts, so that after the stop a click on a window that was never
  // closed can show that input is taken again.
  class Other_Window& other = Other_Window();
  int passes = 0;
  bool painted = false;
  g_onButton = [&] {
    // The event is posted from inside the handler, so it can only run during one of the handler's
    // yields.
    QTimer::singleShot(0, [&] { painted = true; });
    // The loop has no exit of its own: it ends because Yield throws. The window is closed at the
    // start of pass 5 and the yield of that same pass does not return, so the increment is skipped
    // and passes stays at 5.
    for (;; ++passes) {
      if (passes == 5) ::Probe_Window().Close();
      std::this_thread::sleep_for(5ms);
      Yield();
    }
  };
  ft::Click(*w.PushButton1());
  EXPECT_EQ(passes, 5) << "the yield after the close stops the handler";
  EXPECT_TRUE(painted);
  ft::Click(*other.PushButton1());
  EXPECT_EQ(g_events.back(), "other") << "once no handler runs, every window takes input";
}

// While 次へ's handler yields, the user clicks or types; only its way out, if
// it offers one (止める), and only outside that one's own handler, takes it.
struct YieldInput {
  const char* label;
  bool wayOut;                      // 次へ's handler names 止める its way out
  void (*input)();                  // what the user does while 次へ's handler yields
  void (*again)();                  // and while 止める's own handler yields, if it runs
  std::vector<std::string> events;  // the handlers that ran; "done" when 次へ's returns
};

// GoogleTest finds this by its name and prints the label when a case fails, where it would
// otherwise print the bytes of the struct.
void PrintTo(const YieldInput& c, std::ostream* os) { *os << c.label; }

// These are plain functions that look the window up when they run. They capture nothing, so they
// fit the function pointers in the table of cases.
void ClickNext() { ft::Click(*Probe_Window().PushButton1()); }
void ClickStop() { ft::Click(*Probe_Window().PushButton2()); }
void ClickRow() { ft::ClickRow(*Probe_Window().Listbox1(), 1); }
void ClickOther() { ft::Click(*Other_Window().PushButton1()); }
void SpaceOn(RectControl& c) {
  // The key is typed at the window, so the focus decides which control receives it. Space presses
  // a focused button.
  ft::WidgetOf(c)->setFocus();
  ft::Type(Probe_Window(), "Space");
}
void SpaceOnStop() { SpaceOn(*Probe_Window().PushButton2()); }
void SpaceOnList() { SpaceOn(*Probe_Window().Listbox1()); }
void ClickStopTwice() {
  // This click runs the handler of 止める to its end before the next line posts another. The two
  // therefore follow each other, and click2 is logged twice with a depth of 1.
  ClickStop();
  // The second comes once the first's handler has returned, at the next yield.
  QTimer::singleShot(0, ClickStop);
}
// Used while the handler of 止める yields. It tries that button itself, the first button and the
// list, and none of them may add an event.
void ClickEverything() {
  ClickStop();
  ClickNext();
  ClickRow();
}
void OpenWindowClickingStop() {
  // Another window opens inside the handler and yields while it opens.
  g_onOtherOpen = [] {
    QTimer::singleShot(0, ClickStop);
    YieldPasses(5);
  };
  // The test has already opened this window, and a plain reference would only find it. Closing it
  // first makes the next line build a new one, whose Event_Open runs the hook inside the handler
  // of 次へ.
  Other_Window().Close();
  Other_Window();
}

class YieldInputTest : public WindowTest, public ::testing::WithParamInterface<YieldInput> {};

TEST_P(YieldInputTest, ReachesOnlyTheWayOutAndNoHandlerRunsInsideItself) {
  const YieldInput& c = GetParam();
  class Probe_Window& w = Probe_Window();
  // Built up front, so that a click on its button during a yield does not first have to open it.
  Other_Window();
  ft::SetYieldInterval(0ms);
  // Each input is posted on the first run only. If a handler were wrongly started inside itself,
  // it would not post the input again and nest without end.
  bool firstNext = true, firstStop = true;
  g_onButton = [&] {
    // Offered before the first yield, so the way out already counts when the posted input arrives.
    if (c.wayOut) OfferWayOut(::Probe_Window().PushButton2());
    if (std::exchange(firstNext, false)) QTimer::singleShot(0, c.input);
    // Ten passes leave room after the five of the other handler, so a second click on the way out
    // still meets a yield.
    YieldPasses(10);
    g_events.push_back("done");
  };
  g_onButton2 = [&] {
    if (c.again && std::exchange(firstStop, false)) QTimer::singleShot(0, c.again);
    YieldPasses(5);
  };
  // Returns when the handler has ended, so the log is complete on the next line.
  ft::Click(*w.PushButton1());
  EXPECT_EQ(g_events, c.events);
  // 次へ has certainly run, so its depth is exactly 1. 止める may not have run at all, so 0 is also
  // right for it.
  EXPECT_EQ(g_deepest[0], 1);
  EXPECT_LE(g_deepest[1], 1);
  ft::Pump(20ms);
  EXPECT_EQ(g_events, c.events) << "the input that was dropped does not come later";
}

// The first five cases offer no way out, and there even 止める is refused. The others offer it and
// vary the input, the focus or the moment. A refused input shows as a log without its word:
// ClickOther never adds "other".
INSTANTIATE_TEST_SUITE_P(
    Cases, YieldInputTest,
    ::testing::Values(
        YieldInput{"OwnButtonAgain", false, ClickNext, nullptr, {"click", "done"}},
        YieldInput{"SiblingButton", false, ClickStop, nullptr, {"click", "done"}},
        YieldInput{"ListOfTheSameWindow", false, ClickRow, nullptr, {"click", "done"}},
        YieldInput{"ButtonOfAnotherWindow", false, ClickOther, nullptr, {"click", "done"}},
        YieldInput{"KeyOnAFocusedSibling", false, SpaceOnStop, nullptr, {"click", "done"}},
        YieldInput{"WayOutClicked", true, ClickStop, nullptr, {"click", "click2", "done"}},
        YieldInput{"WayOutTypedWithTheFocus", true, SpaceOnStop, nullptr, {"click", "click2", "done"}},
        YieldInput{"KeyWhileTheWayOutHasNoFocus", true, SpaceOnList, nullptr, {"click", "done"}},
        YieldInput{"OwnButtonBesideAWayOut", true, ClickNext, nullptr, {"click", "done"}},
        YieldInput{"ButtonOfAnotherWindowBesideAWayOut", true, ClickOther, nullptr, {"click", "done"}},
        YieldInput{"AnythingWhileTheWayOutsHandlerYields", true, ClickStop, ClickEverything,
                   {"click", "click2", "done"}},
        YieldInput{"WayOutAgainOnceItsHandlerReturned", true, ClickStopTwice, nullptr,
                   {"click", "click2", "click2", "done"}},
        YieldInput{"WayOutWhileAWindowOpensInsideTheHandler", true, OpenWindowClickingStop, nullptr,
                   {"click", "opened", "done"}}),
    [](const ::testing::TestParamInfo<YieldInput>& info) { return info.param.label; });

TEST_F(WindowTest, AYieldOutsideAnyHandlerTakesNoInput) {
  class Probe_Window& w = Probe_Window();
  ft::SetYieldInterval(0ms);
  QTimer::singleShot(0, ClickNext);
  YieldPasses(5);
  EXPECT_TRUE(g_events.empty());
  // The posted click was dropped during the yields. This direct one must be the only entry, which
  // also shows that the earlier one was not kept for later.
  ft::Click(*w.PushButton1());
  EXPECT_EQ(g_events, std::vector<std::string>{"click"});
}

// The menu bar takes the user's input while a handler yields: its quit item
// ends the program, and the handler stops at its next yield.
struct MenuInput {
  const char* label;
  void (*input)();
};

void PrintTo(const MenuInput& c, std::ostream* os) { *os << c.label; }

// An assertion that fails here leaves only this function. The handler under test then uses up its
// passes and logs "done", and the checks after it fail too.
void ClickQuitItem() {
  auto* bar = ft::WidgetOf(Probe_Window())->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* title = bar->actions().value(0);
  ASSERT_NE(title, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(title).center());
  QMenu* menu = title->menu();
  ASSERT_TRUE(menu && menu->isVisible()) << "the click opened the menu";
  QAction* quit = menu->actions().value(0);
  // The open menu is a widget of its own, so the point is taken from the menu's geometry and not
  // from the bar's.
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(quit).center());
}
// In Qt, Ctrl stands for the Command key on macOS, so this is the shortcut that the test sets as
// "Cmd+Q".
void TypeQuitShortcut() { ft::Type(Probe_Window(), "Ctrl+Q"); }

class MenuWhileYieldingTest : public WindowTest, public ::testing::WithParamInterface<MenuInput> {};

TEST_P(MenuWhileYieldingTest, QuitsAndStopsTheHandler) {
  RuntimeRegisterAppObject(new Application);
  Ref<MenuItem> file = New<MenuItem>();
  file->Name("FileMenu");
  file->Text("ファイル");
  Ref<QuitMenuItem> quit = New<QuitMenuItem>();
  quit->Name("FileQuit");
  quit->Text("終了");
  quit->KeyboardShortcut("Cmd+Q");
  file->Append(quit);
  Ref<MenuBar> bar = New<MenuBar>();
  bar->Append(file);
  // Set before the first reference to Probe_Window, because ClickQuitItem looks for the bar
  // beneath that window's widget.
  App()->MenuBar(bar);
  class Probe_Window& w = Probe_Window();
  ft::SetYieldInterval(0ms);
  int passes = 0;
  g_onButton = [&] {
    QTimer::singleShot(0, GetParam().input);
    // Bounded, so that an input without effect ends in "done" and a failed check, where an endless
    // loop would hang the test.
    for (; passes < 50; ++passes) {
      std::this_thread::sleep_for(2ms);
      Yield();
    }
    g_events.push_back("done");
  };
  ft::Click(*w.PushButton1());
  EXPECT_TRUE(Quitting());
  EXPECT_EQ(ft::ExitStatus(), 0);
  EXPECT_LT(passes, 50);
  EXPECT_EQ(g_events, std::vector<std::string>{"click"}) << "the handler stopped at a yield";
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuWhileYieldingTest,
                         ::testing::Values(MenuInput{"QuitItemClicked", ClickQuitItem},
                                           MenuInput{"ShortcutTyped", TypeQuitShortcut}),
                         [](const ::testing::TestParamInfo<MenuInput>& info) { return info.param.label; });

// A timer that comes due while a handler runs fires once, after the handler
// has returned, and a repeating one counts its next period from there.
struct TimerCase {
  const char* label;
  int32_t mode;
  bool resetByTheHandler;  // at its end: the waiting fire goes and a full period starts
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.label; }

class TimerDuringAHandlerTest : public WindowTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerDuringAHandlerTest, FiresAfterItNotInside) {
  const TimerCase& c = GetParam();
  class Probe_Window& w = Probe_Window();
  // The handler below runs for 300 ms, so the fire due at 200 ms falls inside it and has to wait.
  // A repeating timer then counts 200 ms from that late fire, so the 100 ms pumped at the end must
  // not show a second one.
  w.Timer1()->Period(200);
  w.Timer1()->Mode(c.mode);
  g_onButton = [&] {
    const auto end = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(2ms);
      Yield();
    }
    // With the reset at about 300 ms the waiting fire is dropped and the next is due at about 500
    // ms. The 100 ms pumped after the click therefore stay without a timer event.
    if (c.resetByTheHandler) ::Probe_Window().Timer1()->Reset();
    g_events.push_back("done");
  };
  ft::Click(*w.PushButton1());
  EXPECT_EQ(g_events, (std::vector<std::string>{"click", "done"}));
  if (c.resetByTheHandler) {
    ft::Pump(100ms);
    EXPECT_EQ(g_events.size(), 2u) << "not before the new period is up";
  }
  ASSERT_TRUE(ft::WaitUntil([] { return g_events.size() > 2; }, 1s));
  ft::Pump(100ms);
  EXPECT_EQ(g_events, (std::vector<std::string>{"click", "done", "timer"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerDuringAHandlerTest,
                         ::testing::Values(TimerCase{"SingleShot", 1, false}, TimerCase{"Repeating", 2, false},
                                           TimerCase{"ResetByTheHandler", 1, true}),
                         [](const ::testing::TestParamInfo<TimerCase>& info) { return info.param.label; });

TEST_F(WindowTest, WhileAListsHandlerYieldsItsWindowTakesNoInput) {
  class Probe_Window& w = Probe_Window();
  int passes = 0;
  g_onChange = [&] {
    // A click on the list's own window, which must not change the selection
    // or start a handler under the running one.
    QTimer::singleShot(0, [] { ft::Click(*::Probe_Window().PushButton1()); });
    // Taken, this click would log "change 110". The hook is used up by then, so it would not start
    // this loop again.
    QTimer::singleShot(0, [] { ft::ClickRow(*::Probe_Window().Listbox1(), 1); });
    for (; passes < 5; ++passes) {
      std::this_thread::sleep_for(5ms);
      Yield();
    }
  };
  ft::ClickRow(*w.Listbox1(), 0);
  EXPECT_EQ(passes, 5);
  EXPECT_EQ(g_events, std::vector<std::string>{"change 100"});
}

TEST_F(WindowTest, QuittingEndsTheLoopAndStopsYieldingHandlers) {
  int passes = 0;
  g_onButton = [&] {
    for (;; ++passes) {
      // The yield of the same pass throws, so the increment is skipped and passes stays at 3.
      if (passes == 3) Quit(0);
      Yield();
    }
  };
  ft::Click(*Probe_Window().PushButton1());
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(Quitting());
  EXPECT_EQ(ft::ExitStatus(), 0);
}

TEST_F(WindowTest, EscapedExceptionEndsTheLoopAndIsReported) {
  g_onButton = [] { ::Probe_Window().Missing()->Text("boom"); };
  bool startupRan = false, loopReturned = false;
  RuntimeInit();
  try {
    RunFrameworkInitialization([&] {
      startupRan = true;
      Probe_Window();
      // Posted, not called, so that the exception arises inside RuntimeRun and not during the
      // start-up work.
      QTimer::singleShot(0, [] { ft::Click(*Probe_Window().PushButton1()); });
    });
    RuntimeRun();
    loopReturned = true;
  } catch (...) {
    // Has to happen inside the catch block, since std::current_exception returns the exception
    // only while it is being handled.
    UnhandledException(std::current_exception());
  }
  EXPECT_TRUE(startupRan);
  EXPECT_FALSE(loopReturned) << "the exception comes out of the loop";
  ASSERT_EQ(sandbox.Messages().size(), 1u);
  EXPECT_NE(sandbox.Messages()[0].find("NilObjectException"), std::string::npos);
  EXPECT_EQ(RuntimeExit(), 1);
  EXPECT_TRUE(ft::LiveWindows().empty()) << "shut-down released the windows";
  EXPECT_NE(QApplication::instance(), nullptr) << "the tests' Qt application stays";
}

// A quit signal quits as the quit item does; a second one ends the program at
// once, killed by it, whether the first still waits for the event loop or has
// been handled. Each case runs in a fresh process of its own.
struct SignalCase {
  const char* label;
  int first;
  bool firstHandled;  // the event loop has seen the first before the second comes
  int second;         // 0: none
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

// Does not build on WindowTest: signals and quitting happen in the child process, and the parent
// only looks at its wait status.
class QuitSignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignalTest, ASecondOneKillsTheProgram) {
  const SignalCase c = GetParam();
  // In this style the test program is started afresh for the child, which is safer than a bare
  // fork when threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto ended = [c](int status) {
    // With a single signal the child must exit with 0. With a second one it must have been killed
    // by exactly that signal, so even a clean exit counts as a failure.
    if (c.second == 0) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return WIFSIGNALED(status) && WTERMSIG(status) == c.second;
  };
  // The child's exit codes name what went wrong: 2 when the first signal was not handled within
  // two seconds, 3 when the program is not quitting with status 0. It leaves through _exit, so no
  // exit handlers run.
  EXPECT_EXIT(
      {
        ::raise(c.first);
        if (c.firstHandled && !ft::WaitUntil(Quitting, 2s)) ::_exit(2);
        if (c.second) ::raise(c.second);
        ::_exit(Quitting() && ft::ExitStatus() == 0 ? 0 : 3);
      },
      ended, "");
}

// In the last two cases the second signal differs from the first, so the kill does not depend on
// the same signal coming twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuitSignalTest,
    ::testing::Values(SignalCase{"OneQuitsAsTheQuitItemDoes", SIGTERM, true, 0},
                      SignalCase{"TermWhileTheFirstTermWaits", SIGTERM, false, SIGTERM},
                      SignalCase{"InterruptTwiceWhileTheFirstWaits", SIGINT, false, SIGINT},
                      SignalCase{"InterruptAfterAHandledHangup", SIGHUP, true, SIGINT},
                      SignalCase{"HangupAfterAHandledTerm", SIGTERM, true, SIGHUP}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.label; });

}  // namespace
