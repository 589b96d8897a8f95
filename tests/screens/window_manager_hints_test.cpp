// Each screen's window-manager hints against its record: every screen opened
// in process on a real X server, under a window manager where one is
// installed, and its _MOTIF_WM_HINTS read back from the server. The window
// manager must be asked for exactly the buttons the record allows, or it
// draws buttons of its own that do nothing. Under openbox, what it then offers
// (_NET_WM_ALLOWED_ACTIONS, which it writes itself) is checked as well.
//
// Has its own main on Qt's xcb platform; with_x_server.sh starts the server.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Mac_Font_Show_Screen.h"
#include "screens/Mac_Cansel_Screen.h"
#include "screens/Mac_Error_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "screens/Top_Screen.h"
#include "tests/support/module_globals.h"

namespace {

using namespace std::chrono_literals;
namespace ft = fw::testing;
using ft::MotifHints;

// The fields and bits of _MOTIF_WM_HINTS, as Motif defines them.
constexpr uint32_t kFunctions = 1u << 0, kDecorations = 1u << 1;
// No screen allows maximising, and none has a window-menu button.
constexpr uint32_t kResize = 1u << 1, kMove = 1u << 2, kMinimize = 1u << 3, kClose = 1u << 5;
constexpr uint32_t kBorder = 1u << 1, kResizeHandle = 1u << 2, kTitle = 1u << 3, kMinimizeButton = 1u << 5;

// Close box, minimise button, resizeable, no maximise button.
constexpr MotifHints kWizardStep{kFunctions | kDecorations, kMove | kResize | kMinimize | kClose,
                                 kBorder | kTitle | kResizeHandle | kMinimizeButton};
// No button at all, fixed size: a title to move it by and nothing else.
constexpr MotifHints kTitleOnly{kFunctions | kDecorations, kMove, kBorder | kTitle};

// The title-bar actions openbox offers a window: the record's buttons, and,
// whatever the hints ask, minimise and close on every titled window of a
// dialog's or an ordinary window's type, and maximise on every resizeable one.
using Actions = std::set<std::string>;
const char kMinimizeAction[] = "_NET_WM_ACTION_MINIMIZE", kMaximizeHorzAction[] = "_NET_WM_ACTION_MAXIMIZE_HORZ",
           kMaximizeVertAction[] = "_NET_WM_ACTION_MAXIMIZE_VERT", kCloseAction[] = "_NET_WM_ACTION_CLOSE",
           kResizeAction[] = "_NET_WM_ACTION_RESIZE";
const Actions kTitleBarActions{kMinimizeAction, kMaximizeHorzAction, kMaximizeVertAction, kCloseAction, kResizeAction};

// Close and minimise as the record asks; maximise openbox's own, on a window
// that may be resized.
const Actions kWizardStepActions{kMinimizeAction, kMaximizeHorzAction, kMaximizeVertAction, kCloseAction,
                                 kResizeAction};
// Neither resized nor maximised, as the record asks; minimise and close
// openbox's own, against the record.
const Actions kTitleOnlyActions{kMinimizeAction, kCloseAction};

struct ScreenHints {
  const char* name;
  Window& (*open)();
  MotifHints expected;
  Actions openboxOffers;
};

void PrintTo(const ScreenHints& s, std::ostream* os) { *os << s.name; }

const ScreenHints kScreens[] = {
    {"Top_Screen", []() -> Window& { return Top_Screen(); }, kWizardStep, kWizardStepActions},
    {"Mac_Message_Screen", []() -> Window& { return Mac_Message_Screen(); }, kWizardStep, kWizardStepActions},
    {"Mac_Licence_Screen", []() -> Window& { return Mac_Licence_Screen(); }, kWizardStep, kWizardStepActions},
    {"Mac_Cansel_Screen", []() -> Window& { return Mac_Cansel_Screen(); }, kTitleOnly, kTitleOnlyActions},
    {"Mac_Error_Screen", []() -> Window& { return Mac_Error_Screen(); }, kTitleOnly, kTitleOnlyActions},
    {"Mac_Font_Show_Screen", []() -> Window& { return Mac_Font_Show_Screen(); }, kWizardStep, kWizardStepActions},
    {"Mac_Font_Install_Screen", []() -> Window& { return Mac_Font_Install_Screen(); }, kWizardStep, kWizardStepActions},
    {"Mac_Thanks_Screen", []() -> Window& { return Mac_Thanks_Screen(); }, kWizardStep, kWizardStepActions},
};

class WindowManagerHintsTest : public test_support::FontsFixture,
                               public ::testing::WithParamInterface<ScreenHints> {};

TEST_P(WindowManagerHintsTest, AskForExactlyTheButtonsOfTheRecord) {
  const ScreenHints& s = GetParam();
  Window& w = s.open();
  ASSERT_TRUE(w.Visible());
  // Long enough for the window manager to have framed the window, so that
  // whatever it or Qt writes on mapping has been written.
  ft::Pump(200ms);
  std::optional<MotifHints> hints = ft::WindowManagerHints(w);
  ASSERT_TRUE(hints.has_value()) << "no _MOTIF_WM_HINTS on the server (is the platform xcb?)";
  EXPECT_EQ(*hints, s.expected);

  // Wizard steps are hidden and shown again as the user goes back and forth.
  w.Hide();
  ft::Pump(50ms);
  w.Show();
  ft::Pump(200ms);
  EXPECT_EQ(ft::WindowManagerHints(w), s.expected) << "after being shown again";
}

// The title-bar actions of the window as the window manager offers them now.
Actions OfferedTitleBarActions(Window& w) {
  Actions offered;
  for (const std::string& a : ft::WindowAtoms(w, "_NET_WM_ALLOWED_ACTIONS").value_or(std::vector<std::string>{}))
    if (kTitleBarActions.count(a)) offered.insert(a);
  return offered;
}

// Openbox takes no button away for the Motif hints; of the other standard
// hints, only a type the window is not (a toolbar's, a menu's) would take
// minimise, and only one with no title at all would take close. Without
// WM_DELETE_WINDOW it keeps the close button and kills the program through it:
// so every window keeps the request, which it refuses where its record has no
// close box.
TEST_P(WindowManagerHintsTest, ActionsOfferedUnderOpenbox) {
  const ScreenHints& s = GetParam();
  Window& w = s.open();
  ASSERT_TRUE(w.Visible());
  ft::Pump(200ms);
  std::optional<std::vector<std::string>> protocols = ft::WindowAtoms(w, "WM_PROTOCOLS");
  ASSERT_TRUE(protocols.has_value()) << "no WM_PROTOCOLS on the server";
  EXPECT_NE(std::find(protocols->begin(), protocols->end(), "WM_DELETE_WINDOW"), protocols->end())
      << "the window manager's close would kill the program";
  if (ft::WindowManagerName() != "Openbox") GTEST_SKIP() << "not under openbox (package openbox)";

  EXPECT_EQ(OfferedTitleBarActions(w), s.openboxOffers);
  // Openbox works the actions out anew each time the window is shown.
  w.Hide();
  ft::Pump(50ms);
  w.Show();
  ft::Pump(200ms);
  EXPECT_EQ(OfferedTitleBarActions(w), s.openboxOffers) << "after being shown again";
}

INSTANTIATE_TEST_SUITE_P(Screens, WindowManagerHintsTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenHints>& info) { return std::string(info.param.name); });

}  // namespace

int main(int argc, char** argv) {
  // Forced, as the other tests force offscreen: these hints exist only on X11.
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "no X server: run this test through with_x_server.sh\n");
    return 1;
  }
  RuntimeInit();
  int status = RUN_ALL_TESTS();
  fw::testing::ResetRuntime();
  return status;
}
