// The whole road of one run, as a user walks it: start-up, welcome, agreement,
// selection, install, back to the selection, the finished screen, quit.

#include <filesystem>
#include <fstream>

#include "app/Installer.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Mac_Font_Show_Screen.h"
#include "screens/Mac_Licence_Screen.h"
#include "screens/Mac_Message_Screen.h"
#include "screens/Mac_Thanks_Screen.h"
#include "tests/app/app_fixture.h"
#include "tests/support/helpers.h"

namespace {

namespace fs = std::filesystem;
namespace ft = fw::testing;
using namespace std::chrono_literals;
using app_test::AppFixture;
using test_support::Contents;
using test_support::Rows;

// Looks only at windows already on view. Calling a screen's accessor instead would build the
// window, so a wait on it could never show that the program opened it.
bool Shown(const char* className) {
  for (Window* w : ft::VisibleWindows())
    if (w->FullClassName() == className) return true;
  return false;
}


using RoadTest = AppFixture;

TEST_F(RoadTest, FromStartUpToTheFinishedScreenWithOneVolumeDisc) {
  const fs::path disc = sandbox_.MakeFolder("Volumes/HOLMVERA-vol7/fonts/vol7");
  // Each stream is a temporary, closed at the end of its pass, so the files are complete before
  // start-up. The Light file, for example, holds 5 + 16 + 100000 = 100021 bytes.
  for (const char* name : {"TrivaneStd-Light", "TrivaneStd-Medium", "TrivaneStd-Bold", "TrivaneStd-Extra", "TrivaneStd-Ultra"})
    std::ofstream(disc / name) << "OTTO " << name << std::string(100000, '.');
  // Its text differs from the disc's Bold, so an overwrite would show. Being installed already,
  // Bold should be missing from the upper list.
  sandbox_.WriteFile("Library/Fonts/TrivaneStd-Bold.otf", "installed before");

  std::vector<std::string> steps;
  std::vector<std::string> upperBefore, lowerAfter;
  // As a user would: once start-up has put the splash on view, not in one of its yields.
  ft::OnceWhen ready([] { return !ft::VisibleWindows().empty(); }, [&] {
    // Waits up to six seconds for a screen and logs it. On a timeout it logs "no ..." and quits
    // with 9, so the run ends instead of hanging; the caller must then return at once.
    auto step = [&](const char* className, const char* name) {
      if (!ft::WaitUntil([&] { return Shown(className); }, 6s)) {
        steps.push_back(std::string("no ") + name);
        Quit(9);
        return false;
      }
      steps.push_back(name);
      return true;
    };
    if (!step(Mac_Message_Screen::kClassName, "welcome")) return;
    ft::Click(*Mac_Message_Screen().PushButton1());
    if (!step(Mac_Licence_Screen::kClassName, "agreement")) return;
    ft::Click(*Mac_Licence_Screen().PushButton1());
    if (!step(Mac_Font_Show_Screen::kClassName, "selection")) return;
    upperBefore = Rows(*Mac_Font_Show_Screen().Listbox1());
    ft::ClickRow(*Mac_Font_Show_Screen().Listbox1(), 0);
    // The first click leaves the rows in place, so with L, M, E, U listed, row 2 is still E. Light
    // and Extra get installed.
    ft::ClickRow(*Mac_Font_Show_Screen().Listbox1(), 2);
    ft::Screenshot(Mac_Font_Show_Screen(), fs::path(OTF_SCREENSHOT_DIR) / "selection.png");
    ft::Click(*Mac_Font_Show_Screen().PushButton1());
    if (!step(Mac_Font_Install_Screen::kClassName, "install")) return;
    ft::Click(*Mac_Font_Install_Screen().PushButton2());
    // No wait is needed: the install runs to its end inside the click, and the caption tells
    // success from failure.
    if (Mac_Font_Install_Screen().PushButton1()->Caption() != "完了") {
      steps.push_back("no 完了");
      return Quit(9);
    }
    ft::Screenshot(Mac_Font_Install_Screen(), fs::path(OTF_SCREENSHOT_DIR) / "install-done.png");
    ft::Click(*Mac_Font_Install_Screen().PushButton1());
    if (!step(Mac_Font_Show_Screen::kClassName, "selection again")) return;
    lowerAfter = Rows(*Mac_Font_Show_Screen().Listbox2());
    ft::Click(*Mac_Font_Show_Screen().PushButton2());
    if (!step(Mac_Thanks_Screen::kClassName, "finished")) return;
    ft::Click(*Mac_Thanks_Screen().PushButton1());
  });
  // Blocks until the driver quits, so the captured locals are filled in and still alive when the
  // checks run.
  const int status = Installer::main();

  EXPECT_EQ(steps, (std::vector<std::string>{"welcome", "agreement", "selection", "install", "selection again", "finished"}));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(upperBefore, (std::vector<std::string>{"トリバネ Std L", "トリバネ Std M", "トリバネ Std E", "トリバネ Std U"}));
  // Bold was there before the run, and the list follows catalogue order, so it stands between the
  // two new fonts.
  EXPECT_EQ(lowerAfter, (std::vector<std::string>{"トリバネ Std L", "トリバネ Std B", "トリバネ Std E"}));
  const fs::path fonts = sandbox_.Root() / "Library/Fonts";
  // Comparing inside EXPECT_TRUE keeps 100 KB of file text out of a failure message.
  EXPECT_TRUE(Contents(fonts / "TrivaneStd-Light.otf") == Contents(disc / "TrivaneStd-Light"));
  EXPECT_TRUE(Contents(fonts / "TrivaneStd-Extra.otf") == Contents(disc / "TrivaneStd-Extra"));
  EXPECT_EQ(Contents(fonts / "TrivaneStd-Bold.otf"), "installed before");
  EXPECT_TRUE(sandbox_.Messages().empty());
  EXPECT_TRUE(fs::is_empty(sandbox_.Root() / "tmp")) << "the run's temporary folder is gone";
}

}  // namespace
