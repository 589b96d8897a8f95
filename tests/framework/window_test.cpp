// Windows built from design records, shared instances, events, timers,
// quitting, the yield and the report of unhandled exceptions.

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <thread>

#include <utility>

#include <gtest/gtest.h>

#include "framework/Testing.h"

using namespace std::chrono_literals;
namespace ft = fw::testing;

namespace {

// Drives framework windows in a test sandbox and checks what reaches the Qt widgets, which
// handlers run and when a window goes away. Probe_Window and Other_Window build their controls
// from record tables; their handlers append a word to g_events, and two of Probe_Window's then run
// a hook that a test may set. The accessor functions named like the classes hand out the shared
// instance and open it when there is none. Tests act through the ft helpers and then read g_events
// and g_opens, so SetUp clears these globals and TearDown resets the runtime between tests.
int g_opens = 0;
std::vector<std::string> g_events;
// Stays set after it runs, so a second click in the same test would run it again, unlike
// g_onChange.
std::function<void()> g_onButton;
std::function<void()> g_onChange;

// A small window of the tests' own with one control of each kind that takes input.
class Probe_Window : public Window {
 public:
  static constexpr const char* kClassName = "Probe_Window.Probe_Window";
  explicit Probe_Window(WindowKey) : Window(kClassName) {}

  Ref<Label> Label1() const { return ControlAs<Label>("Label1"); }
  Ref<PushButton> PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
  Ref<Listbox> Listbox1() const { return ControlAs<Listbox>("Listbox1"); }
  Ref<ProgressBar> ProgressBar1() const { return ControlAs<ProgressBar>("ProgressBar1"); }
  Ref<Timer> Timer1() const { return ControlAs<Timer>("Timer1"); }
  // No row in CreateControls carries this name, so the tests get a nil reference from it.
  Ref<Label> Missing() const { return ControlAs<Label>("Missing"); }

  void PushButton1_Action(PushButton&) {
    g_events.push_back("click");
    if (g_onButton) g_onButton();
  }
  void Listbox1_Change(Listbox& l) {
    std::string rows;
    // One digit per row in list order: with rows 0 and 2 of three selected the event reads "change
    // 101".
    for (int i = 0; i < l.ListCount(); ++i) rows += l.Selected(i) ? "1" : "0";
    g_events.push_back("change " + rows);
    // The hook is emptied before it is called, so a change event raised while it yields would be
    // recorded but could not enter the hook again.
    if (g_onChange) std::exchange(g_onChange, nullptr)();
  }
  void Timer1_Action(Timer&) { g_events.push_back("timer"); }

 protected:
  void Layout() override {
    ApplyRecord(WindowRecord{.Placement = 2, .Width = 320, .Height = 200, .Frame = 4, .Title = "プローブ"});
  }
  void CreateControls() override {
    // Built on the first call and shared by later instances of the class, so a row must hold
    // nothing that belongs to one window.
    static const ControlRow rows[] = {
        {LabelRecord{.Name = "Label1", .Left = 10, .Top = 10, .Width = 200, .Height = 40, .TabIndex = 2,
                     .Text = "一行目\r二行目", .TextSize = 14, .Bold = true, .TextColor = RGB(0xBB, 0x03, 0x03),
                     .Multiline = true}},
        {PushButtonRecord{.Name = "PushButton1", .Left = 220, .Top = 160, .Width = 80, .Height = 20, .TabIndex = 1,
                          .Caption = "次へ", .Default = true, .TextSize = 12},
         On(&Probe_Window::PushButton1_Action)},
        {ListboxRecord{.Name = "Listbox1", .Left = 10, .Top = 60, .Width = 200, .Height = 100, .TabIndex = 0,
                       .SelectionType = 1, .TextSize = 12, .Bold = true},
         On(&Probe_Window::Listbox1_Change)},
        {ProgressBarRecord{.Maximum = 100, .Height = 10, .Width = 100, .Top = 170, .Left = 10, .Name = "ProgressBar1"}},
        {TimerRecord{.Name = "Timer1", .Mode = 0, .Period = 50}, On(&Probe_Window::Timer1_Action)},
    };
    CreateControlsFrom(rows);
  }
  void Event_Open() override {
    ++g_opens;
    // Needs the controls to exist already, since using a nil Listbox1 would throw. The three rows
    // give the selection strings their three digits.
    Listbox1()->AddRow("a");
    Listbox1()->AddRow("b");
    Listbox1()->AddRow("c");
  }
};

// The function hides the class of the same name, so the type has to be written "class
// Probe_Window" from here on.
class Probe_Window& Probe_Window() { return SharedWindow<class Probe_Window>(); }

// A second window, to tell input to the window whose handler runs from input to another.
class Other_Window : public Window {
 public:
  static constexpr const char* kClassName = "Other_Window.Other_Window";
  explicit Other_Window(WindowKey) : Window(kClassName) {}
  Ref<PushButton> PushButton1() const { return ControlAs<PushButton>("PushButton1"); }
  void PushButton1_Action(PushButton&) { g_events.push_back("other"); }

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
    // A hook may hold references to locals of a test that has ended, so both are dropped before
    // the next test opens a window.
    g_onButton = nullptr;
    g_onChange = nullptr;
  }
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
  // The record separates lines with \r. The widget gets \n instead, while the control's own Text()
  // still returns the \r.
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

  // Follows TabIndex, not the order of the rows: the list has 0 and the button 1. The label has 2
  // but is left out.
  EXPECT_EQ(ft::TabOrder(w), (std::vector<std::string>{"Listbox1", "PushButton1"}));
}

TEST_F(WindowTest, SharedInstanceLivesUntilClosed) {
  class Probe_Window& first = Probe_Window();
  first.PushButton1()->Caption("変更");
  EXPECT_EQ(&Probe_Window(), &first);
  // The changed caption survives a further call of the accessor, which shows that the window was
  // not rebuilt from its record.
  EXPECT_EQ(Probe_Window().PushButton1()->Caption(), "変更");
  EXPECT_EQ(g_opens, 1);

  first.Hide();
  EXPECT_FALSE(Probe_Window().Visible()) << "a reference leaves a hidden window hidden";
  Probe_Window().Show();
  EXPECT_TRUE(Probe_Window().Visible());

  first.Close();
  // With no handler running, the window is gone as soon as Close returns; a close from inside a
  // handler takes longer.
  EXPECT_TRUE(ft::LiveWindows().empty());
  class Probe_Window& fresh = Probe_Window();
  EXPECT_EQ(g_opens, 2);
  EXPECT_EQ(fresh.PushButton1()->Caption(), "次へ");
}

TEST_F(WindowTest, ClicksAndSelectionChangesRunTheirHandlers) {
  class Probe_Window& w = Probe_Window();
  ft::Click(*w.PushButton1());
  ft::ClickRow(*w.Listbox1(), 0);
  ft::ClickRow(*w.Listbox1(), 2);
  ft::ClickRow(*w.Listbox1(), 0);
  // A click toggles its row and leaves the others alone: row 0 on gives 100, row 2 on gives 101,
  // row 0 off gives 001.
  EXPECT_EQ(g_events, (std::vector<std::string>{"click", "change 100", "change 101", "change 001"}));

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
  // The nil reference itself can be held and asked about; only reaching through it throws.
  EXPECT_THROW(w.Missing()->Text("x"), NilObjectException);
  EXPECT_TRUE(w.ControlAs<PushButton>("Label1").IsNil()) << "a control of another class is no button";
  EXPECT_THROW(w.Listbox1()->Selected(7), OutOfBoundsException);
}

TEST_F(WindowTest, ProgressBarKeepsAValueAboveItsMaximum) {
  class Probe_Window& w = Probe_Window();
  w.ProgressBar1()->Maximum(250);
  w.ProgressBar1()->Value(252);
  EXPECT_EQ(w.ProgressBar1()->Value(), 252);
  auto* bar = qobject_cast<QProgressBar*>(ft::WidgetOf(*w.ProgressBar1()));
  // QProgressBar ignores a value outside its range instead of limiting it, so the framework must
  // pass on a limited one for the bar to look full.
  EXPECT_EQ(bar->value(), bar->maximum()) << "drawn as a full bar";
}

TEST_F(WindowTest, SingleShotTimerFiresOnceAndNeverForAClosedWindow) {
  class Probe_Window& w = Probe_Window();
  w.Timer1()->Mode(1);
  // Six times the 50 ms period, so a timer that went on firing would leave more than one event.
  // After its one shot the mode falls back to 0.
  ft::Pump(300ms);
  EXPECT_EQ(g_events, std::vector<std::string>{"timer"});
  EXPECT_EQ(w.Timer1()->Mode(), 0);

  g_events.clear();
  w.Timer1()->Mode(2);
  w.Close();
  // Well past the 50 ms period, so a timer that outlived its window would show up in g_events.
  ft::Pump(200ms);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(WindowTest, WindowClosedByItsOwnHandlerGoesAfterTheHandler) {
  class Probe_Window* w = &Probe_Window();
  std::string seen;
  g_onButton = [&] {
    w->Close();
    // The rest of the handler still has its window and controls.
    seen = w->Label1()->Text();
    // This call opens a second window while the closed one is still alive, which is why g_opens
    // ends at 2 and the addresses differ.
    EXPECT_NE(&::Probe_Window(), w) << "a closed window is no longer the shared instance";
  };
  ft::Click(*w->PushButton1());
  EXPECT_EQ(seen, "一行目\r二行目");
  // Gives the event loop a turn to release the closed window; only the one opened inside the
  // handler is left.
  ft::Pump(20ms);
  EXPECT_EQ(ft::LiveWindows().size(), 1u);
  EXPECT_EQ(g_opens, 2);
}

TEST_F(WindowTest, YieldLetsInputReachOnlyTheRunningWindowAndStopsWhenItCloses) {
  class Probe_Window& w = Probe_Window();
  class Other_Window& other = Other_Window();
  int passes = 0;
  bool painted = false;
  g_onButton = [&] {
    // The user clicks the running window's list and another window's button
    // while the handler yields; the timer still runs.
    QTimer::singleShot(0, [] { ft::ClickRow(*::Probe_Window().Listbox1(), 1); });
    QTimer::singleShot(0, [] { ft::Click(*::Other_Window().PushButton1()); });
    QTimer::singleShot(0, [&] { painted = true; });
    for (;; ++passes) {
      // Yield returns normally for passes 0 to 4. The one after this close does not return, so
      // ++passes is not reached again and the endless loop ends with passes at 5.
      if (passes == 5) ::Probe_Window().Close();
      std::this_thread::sleep_for(5ms);
      Yield();
    }
  };
  ft::Click(*w.PushButton1());
  EXPECT_EQ(passes, 5) << "the yield after the close stops the handler";
  EXPECT_EQ(g_events, (std::vector<std::string>{"click", "change 010"}))
      << "only the running window took input while it yielded";
  EXPECT_TRUE(painted);
  // The click queued for the other window during the yield was dropped, not kept for later, so
  // this one makes the first "other" event.
  ft::Click(*other.PushButton1());
  EXPECT_EQ(g_events.back(), "other") << "once no handler runs, every window takes input";
}

TEST_F(WindowTest, WhileAListsHandlerYieldsItsWindowTakesNoInput) {
  class Probe_Window& w = Probe_Window();
  int passes = 0;
  g_onChange = [&] {
    // A click on the list's own window, which must not change the selection
    // or start a handler under the running one.
    QTimer::singleShot(0, [] { ft::Click(*::Probe_Window().PushButton1()); });
    QTimer::singleShot(0, [] { ft::ClickRow(*::Probe_Window().Listbox1(), 1); });
    // The loop ends by its own count, because nothing closes the window here. Five passes give
    // both queued clicks time to arrive, and neither leaves an event.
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
      // Quitting stops the handler the same way as closing its window: the next Yield does not
      // return, so passes stays at 3.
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
      // Queued rather than clicked at once, so that the handler throws inside RuntimeRun and not
      // during start-up.
      QTimer::singleShot(0, [] { ft::Click(*Probe_Window().PushButton1()); });
    });
    RuntimeRun();
    loopReturned = true;
  } catch (...) {
    // Takes the place of the program's outermost handler: it reports the exception as one message,
    // and RuntimeExit then returns 1.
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

}  // namespace
