// The install screen and its install loop.
#include "install/Mac_Font_Install_Screen.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

#include "install/Font_Select_Start.h"
#include "install/Mac_Font_Show_Screen.h"
#include "install_fixture.h"

namespace {

using install_test::InstallFixture;
using test_support::Contents;
using test_support::Names;
using test_support::Rows;
using test_support::Otf;
using test_support::WritingInto;
namespace fs = std::filesystem;

// Runs the install screen against a disc and a fonts folder inside a sandbox. OpenSelecting mounts
// volume 12, picks rows on the selection screen and returns the install screen; a click on its
// PushButton2 then comes back only when the run has ended. After that the tests compare the
// folders, the bar, the texts and Target_Folder::g_install, which is true once a font has been
// placed. Most runs take rows 0 and 2, so that the first font can be in place when the second
// fails or the run is stopped. The bar counts equal steps and so tells how far a run came.
constexpr const char* kShow = "Mac_Font_Show_Screen.Mac_Font_Show_Screen";
constexpr const char* kInstall = "Mac_Font_Install_Screen.Mac_Font_Install_Screen";

const char* const kStarting = "インストールを開始します。";
const char* const kDone = "フォントのインストールが正常終了いたしました。";
const char* const kCannot = "フォントのインストールができません。";
const std::string kDiscMissing = "インストーラCDが\r正しくセットされていません。";

// Volume 12 carries four fonts, in this order.
const std::vector<std::string> kFiles = {"WendarStd-Medium", "WendarStd-Bold", "WendarStd-Extra",
                                         "WendarStd-Ultra"};
// Matches kFiles by position, so one index gives both a font's file and its name in the lists.
const std::vector<std::string> kNames = {"ウェンダー Std M", "ウェンダー Std B", "ウェンダー Std E",
                                         "ウェンダー Std U"};

// What the bar gains from one step of a run of n fonts: Maximum / (n + 1) units, and one more.
int32_t Share(int32_t n) { return 250 * n / (n + 1) + 1; }

class FontInstallScreenTest : public InstallFixture {
 protected:
  // Volume 12 in the drive, the agreement accepted, the rows selected and
  // "インストール" pressed.
  class Mac_Font_Install_Screen& OpenSelecting(const std::vector<int>& rows) {
    // The disc has to be in the drive before the start, because the selection screen lists the
    // fonts found on it.
    MountDisc(12, kFiles);
    Font_Select_Start();
    auto& show = Mac_Font_Show_Screen();
    // Each click toggles its row, so a row given twice would end up unselected.
    for (int r : rows) fw::testing::ClickRow(*show.Listbox1(), r);
    fw::testing::Click(*show.PushButton1());
    return Mac_Font_Install_Screen();
  }

  fs::path DiscFile(const std::string& name) const {
    // Files on the disc carry no ending; the ".otf" appears only on the placed copy, as Installed
    // shows.
    return sandbox_.Root() / "Volumes/HOLMVERA-vol12/fonts/vol12" / name;
  }

  // A disc file large enough that copying it takes several passes of the event loop.
  void MakeLarge(const std::string& name) { fs::resize_file(DiscFile(name), 64 << 20); }

  bool Installed(const std::string& name, const fs::path& folder) const {
    // Compares the whole contents, so a copy cut short does not count as installed. The disc file
    // must still be readable when this is asked.
    return Contents(folder / (name + ".otf")) == Contents(DiscFile(name));
  }
};

TEST_F(FontInstallScreenTest, OneFontIsPlacedInTheFontsFolderWhole) {
  auto& screen = OpenSelecting({0});
  EXPECT_EQ(screen.Label1()->Text(), kStarting);
  EXPECT_EQ(Rows(*screen.Listbox1()), std::vector<std::string>{kNames[0]});
  // The bar starts with a maximum of 100. The run replaces it with 250 for each font selected.
  EXPECT_EQ(screen.ProgressBar1()->Maximum(), 100);
  EXPECT_EQ(screen.ProgressBar1()->Value(), 0);

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0]}));
  EXPECT_TRUE(Installed(kFiles[0], Fonts()));
  EXPECT_TRUE(Names(Temporary()).empty());
  EXPECT_TRUE(Target_Folder::g_install);
  EXPECT_EQ(screen.ProgressBar1()->Maximum(), 250);
  // One font makes two steps of 250 / 2 + 1 = 126, so the bar ends at 252. The extra unit in each
  // step carries a finished run past its maximum whatever the division drops.
  EXPECT_EQ(screen.ProgressBar1()->Value(), 252);
  EXPECT_EQ(screen.Label1()->Text(), kDone);
  EXPECT_EQ(screen.Label1()->TextColor(), RGB(0, 0, 0));
  EXPECT_EQ(screen.PushButton1()->Caption(), "完了");
  EXPECT_FALSE(screen.PushButton2()->Enabled());
  EXPECT_TRUE(sandbox_.Messages().empty());
}

TEST_F(FontInstallScreenTest, ASparseSelectionIsInstalledInCatalogueOrder) {
  // Row 1 is left out, so a run that took the first two fonts, and not the selected ones, would be
  // noticed.
  auto& screen = OpenSelecting({0, 2});
  EXPECT_EQ(Rows(*screen.Listbox1()), (std::vector<std::string>{kNames[0], kNames[2]}));

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0], kFiles[2]}));
  EXPECT_TRUE(Installed(kFiles[0], Fonts()));
  EXPECT_TRUE(Installed(kFiles[2], Fonts()));
  EXPECT_EQ(screen.ProgressBar1()->Maximum(), 500);
  // Two fonts make three steps of 500 / 3 + 1 = 167, together 501 on a bar of 500.
  EXPECT_EQ(screen.ProgressBar1()->Value(), 3 * Share(2));
  EXPECT_EQ(screen.Label1()->Text(), kDone);
}

// A disc file that cannot be read stops the run with the disc message; the
// fonts placed before it stay.
struct DiscCase {
  const char* label;
  const char* brokenFile;  // of volume 12
  std::function<void(const fs::path&)> breakIt;
  // Shows where the run stopped, counted in steps of Share(2) = 167.
  int32_t barValue;
  std::vector<std::string> placed;
};

void PrintTo(const DiscCase& c, std::ostream* os) { *os << c.label; }

class FontInstallDiscTest : public FontInstallScreenTest,
                            public ::testing::WithParamInterface<DiscCase> {};

TEST_P(FontInstallDiscTest, StopsWithTheDiscMessage) {
  const DiscCase& c = GetParam();
  auto& screen = OpenSelecting({0, 2});
  // Broken only after the screens are open, so the selection still saw a whole disc and the fault
  // is met by the run itself.
  c.breakIt(DiscFile(c.brokenFile));

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(sandbox_.Messages(), std::vector<std::string>{kDiscMissing});
  EXPECT_EQ(Names(Fonts()), Otf(c.placed));
  for (const auto& f : c.placed) EXPECT_TRUE(Installed(f, Fonts())) << f;
  EXPECT_TRUE(Names(Temporary()).empty());
  // True as soon as one font was placed, even though the run as a whole did not finish.
  EXPECT_EQ(Target_Folder::g_install, !c.placed.empty());
  EXPECT_EQ(screen.ProgressBar1()->Value(), c.barValue);
  // The failure is told in the message box alone. The label keeps its starting text and the button
  // does not turn into "完了".
  EXPECT_EQ(screen.Label1()->Text(), kStarting);
  EXPECT_EQ(screen.PushButton1()->Caption(), "キャンセル");
  EXPECT_FALSE(screen.PushButton2()->Enabled());
}

// Gives std::filesystem::remove, which is overloaded and returns a bool, the one plain signature
// that the table needs.
void Remove(const fs::path& p) { fs::remove(p); }
// The name is still in the folder, but opening it fails since the link leads nowhere. This tells a
// file that is listed but unreadable from one that is gone.
void DanglingLink(const fs::path& p) {
  fs::remove(p);
  fs::create_symlink(p.parent_path() / "nowhere", p);
}
void FolderInstead(const fs::path& p) {
  fs::remove(p);
  fs::create_directory(p);
}

// A font's step is counted once its file has been found and before it is copied. With the first
// file gone the bar stays at 0, and with the second gone it holds the first step, 167. A second
// file that is there but cannot be read leaves two steps, 334.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontInstallDiscTest,
    ::testing::Values(
        DiscCase{"FirstMissing", "WendarStd-Medium", Remove, 0, {}},
        DiscCase{"SecondMissing", "WendarStd-Extra", Remove, Share(2), {"WendarStd-Medium"}},
        DiscCase{"SecondUnreadable", "WendarStd-Extra", DanglingLink, 2 * Share(2),
                 {"WendarStd-Medium"}},
        DiscCase{"FirstIsAFolder", "WendarStd-Medium", FolderInstead, Share(2), {}}),
    [](const ::testing::TestParamInfo<DiscCase>& info) { return info.param.label; });

// A font that cannot be placed in the fonts folder stops the run with the red
// failure text; nothing half-written is left and the fonts placed before stay.
enum class Blocked { FontsFolderMissing, FileInsteadOfFontsFolder, FolderInTheWayOfFirst,
                     FolderInTheWayOfSecond, SystemUnreadable };

struct BlockedCase {
  const char* label;
  Blocked how;
  // Fonts that were in place before the obstacle was met; they must still be whole afterwards.
  std::vector<std::string> placed;
  int32_t barValue;
};

void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.label; }

class FontInstallBlockedTest : public FontInstallScreenTest,
                               public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(FontInstallBlockedTest, StopsWithTheFailureText) {
  const BlockedCase& c = GetParam();
  // The obstacle is set up after the screen is open, so it meets the run and not the selection
  // before it.
  auto& screen = OpenSelecting({0, 2});
  switch (c.how) {
    case Blocked::FontsFolderMissing:
      fs::remove_all(Fonts());
      break;
    case Blocked::FileInsteadOfFontsFolder:
      fs::remove_all(Fonts());
      // A plain file now takes the path of the fonts folder, so nothing can be created beneath it.
      sandbox_.WriteFile("Library/Fonts", "not a folder");
      break;
    case Blocked::FolderInTheWayOfFirst:
      // A folder takes the very name that the font's copy needs. The file inside it lets the test
      // see that the run neither replaces nor empties the folder.
      sandbox_.WriteFile("Library/Fonts/WendarStd-Medium.otf/keep", "kept");
      break;
    case Blocked::FolderInTheWayOfSecond:
      sandbox_.WriteFile("Library/Fonts/WendarStd-Extra.otf/keep", "kept");
      break;
    case Blocked::SystemUnreadable:
      // Leaves the system version unknown. The run then stops with the failure text and places
      // nothing.
      sandbox_.Host().SetSystemVersion(std::nullopt);
      break;
  }

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(screen.Label1()->Text(), kCannot);
  // Red text on the screen, and no message box: this is how the run tells a blocked folder from a
  // disc fault.
  EXPECT_EQ(screen.Label1()->TextColor(), RGB(200, 0, 0));
  EXPECT_EQ(screen.PushButton1()->Caption(), "キャンセル");
  EXPECT_EQ(screen.ProgressBar1()->Value(), c.barValue);
  EXPECT_EQ(Target_Folder::g_install, !c.placed.empty());
  for (const auto& f : c.placed) EXPECT_TRUE(Installed(f, Fonts())) << f;
  EXPECT_TRUE(Names(Temporary()).empty());
  EXPECT_TRUE(sandbox_.Messages().empty());
  // The run has dealt with the error itself, so no exception is left waiting to be reported.
  EXPECT_EQ(fw::testing::PendingException(), nullptr);

  // What stood in the way must be as it was: a folder that was gone is not created, and the file
  // or folder in the path keeps its contents.
  switch (c.how) {
    case Blocked::FontsFolderMissing:
      EXPECT_FALSE(fs::exists(Fonts()));
      break;
    case Blocked::FileInsteadOfFontsFolder:
      EXPECT_EQ(Contents(Fonts()), "not a folder");
      break;
    case Blocked::FolderInTheWayOfFirst:
    case Blocked::FolderInTheWayOfSecond: {
      std::vector<std::string> expected = Otf(c.placed);
      expected.push_back(c.how == Blocked::FolderInTheWayOfFirst ? "WendarStd-Medium.otf"
                                                                : "WendarStd-Extra.otf");
      // The lists are compared in order, and the folder was added at the end. For the second font,
      // Medium followed by Extra has to become Extra followed by Medium.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Names(Fonts()), expected);
      const char* folder = c.how == Blocked::FolderInTheWayOfFirst ? "WendarStd-Medium.otf"
                                                                   : "WendarStd-Extra.otf";
      EXPECT_EQ(Names(Fonts() / folder), std::vector<std::string>{"keep"});
      break;
    }
    case Blocked::SystemUnreadable:
      EXPECT_TRUE(Names(Fonts()).empty());
      break;
  }
}

// The step is counted before the font is placed. A block on the first font therefore leaves 167
// and one on the second 334, the same values as for a disc file that is found but cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontInstallBlockedTest,
    ::testing::Values(
        BlockedCase{"FontsFolderMissing", Blocked::FontsFolderMissing, {}, Share(2)},
        BlockedCase{"FileInsteadOfFontsFolder", Blocked::FileInsteadOfFontsFolder, {}, Share(2)},
        BlockedCase{"FolderInTheWayOfFirst", Blocked::FolderInTheWayOfFirst, {}, Share(2)},
        BlockedCase{"FolderInTheWayOfSecond", Blocked::FolderInTheWayOfSecond,
                    {"WendarStd-Medium"}, 2 * Share(2)},
        BlockedCase{"SystemUnreadable", Blocked::SystemUnreadable, {}, Share(2)}),
    [](const ::testing::TestParamInfo<BlockedCase>& info) { return info.param.label; });

TEST_F(FontInstallScreenTest, AFontsFolderThatGoesAfterTheFirstFontStopsTheSecond) {
  auto& screen = OpenSelecting({0, 2});
  // A small file could be copied before the timer has looked at the bar. The large one keeps the
  // second copy going long enough for the folder to vanish during it.
  MakeLarge(kFiles[2]);
  // The folder is moved and not deleted, so the first font can still be checked in its new place.
  const fs::path gone = sandbox_.Root() / "Library" / "Fonts-gone";
  // Once the bar moves on to the second font: the first one is done by then.
  fw::testing::OnceWhen timer([&] { return screen.ProgressBar1()->Value() > Share(2); },
                              [&] { fs::rename(Fonts(), gone); });

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(screen.Label1()->Text(), kCannot);
  // The second font's step was already counted when its folder went, so two steps stand: 334.
  EXPECT_EQ(screen.ProgressBar1()->Value(), 2 * Share(2));
  EXPECT_TRUE(Target_Folder::g_install);
  EXPECT_FALSE(fs::exists(Fonts()));
  EXPECT_EQ(Names(gone), Otf({kFiles[0]}));
  EXPECT_TRUE(Installed(kFiles[0], gone));
  EXPECT_TRUE(Names(Temporary()).empty());
}

// A run stopped by closing its window, by "キャンセル" or by quitting ends at
// its next yield, in the middle of a copy or between fonts, and leaves no copy
// behind; the fonts placed before stay.
enum class Stop { CloseBoxAfterFirstFont, CloseBoxWhilePlacingSecond, QuitAfterFirstFont,
                  QuitWhilePlacingSecond, CancelWhileCopyingSecond, CancelWhilePlacingSecond };

// Supplies both the printed value and the name of the test case, so the two cannot differ. The
// switch has no default, which lets a compiler warn about a new value without a label; the return
// after it serves only values outside the enum.
const char* Label(Stop s) {
  switch (s) {
    case Stop::CloseBoxAfterFirstFont: return "CloseBoxAfterFirstFont";
    case Stop::CloseBoxWhilePlacingSecond: return "CloseBoxWhilePlacingSecond";
    case Stop::QuitAfterFirstFont: return "QuitAfterFirstFont";
    case Stop::QuitWhilePlacingSecond: return "QuitWhilePlacingSecond";
    case Stop::CancelWhileCopyingSecond: return "CancelWhileCopyingSecond";
    case Stop::CancelWhilePlacingSecond: return "CancelWhilePlacingSecond";
  }
  return "";
}

void PrintTo(Stop s, std::ostream* os) { *os << Label(s); }

class FontInstallStopTest : public FontInstallScreenTest,
                            public ::testing::WithParamInterface<Stop> {};

TEST_P(FontInstallStopTest, LeavesNothingHalfWritten) {
  const Stop how = GetParam();
  auto& screen = OpenSelecting({0, 2});
  // Makes the second copy last over several yields, so that a stop can fall in the middle of it.
  MakeLarge(kFiles[2]);
  const bool whilePlacing = how == Stop::CloseBoxWhilePlacingSecond || how == Stop::QuitWhilePlacingSecond ||
                            how == Stop::CancelWhilePlacingSecond;
  const bool quit = how == Stop::QuitAfterFirstFont || how == Stop::QuitWhilePlacingSecond;
  const bool cancel = how == Stop::CancelWhileCopyingSecond || how == Stop::CancelWhilePlacingSecond;
  const fs::path temporary = Temporary();
  const fs::path firstPlaced = Fonts() / (kFiles[0] + ".otf");
  const auto due = [&] {
    // The first font must already be in place, as otherwise the copying of that first font would
    // set off the stop.
    if (how == Stop::CancelWhileCopyingSecond) return fs::exists(firstPlaced) && WritingInto(temporary);
    // The temporary copy appears, whole, just before it is copied on into the fonts folder.
    return fs::exists(whilePlacing ? temporary / kFiles[2] : firstPlaced);
  };
  bool triggered = false;
  fw::testing::OnceWhen timer(due, [&] {
    triggered = true;
    if (quit) Quit(0);
    else if (cancel) fw::testing::Click(*screen.PushButton1());
    else fw::testing::CloseBox(screen);
  });

  fw::testing::Click(*screen.PushButton2());

  // Without this a run that ended before the stop came would be judged as if it had been stopped.
  ASSERT_TRUE(triggered);
  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0]}));
  EXPECT_TRUE(Installed(kFiles[0], Fonts()));
  // Checked directly after the click: the temporary copy is already gone when the stopped run
  // returns.
  EXPECT_TRUE(Names(temporary).empty());
  EXPECT_TRUE(Target_Folder::g_install);
  EXPECT_TRUE(sandbox_.Messages().empty());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);
  if (!quit) {
    // The window outlives its own running handler, so its end is waited for and not expected at
    // once.
    EXPECT_TRUE(fw::testing::WaitUntil([&] { return Live(kInstall) == nullptr; },
                                       std::chrono::seconds(2)));
    // "キャンセル" did what it says: a fresh selection screen, the first font among the installed.
    EXPECT_EQ(Shown(kShow), cancel);
    if (cancel) {
      auto& show = Mac_Font_Show_Screen();
      EXPECT_EQ(Rows(*show.Listbox2()), std::vector<std::string>{kNames[0]});
      EXPECT_EQ(Rows(*show.Listbox1()), (std::vector<std::string>{kNames[1], kNames[2], kNames[3]}));
    }
  }
  // The abandoned copy's worker drops its part file once its call in progress returns.
  EXPECT_TRUE(fw::testing::WaitUntil([&] { return Names(Fonts()) == Otf({kFiles[0]}) && !WritingInto(Fonts()); },
                                     std::chrono::seconds(2)));
}

INSTANTIATE_TEST_SUITE_P(Cases, FontInstallStopTest,
                         ::testing::Values(Stop::CloseBoxAfterFirstFont, Stop::CloseBoxWhilePlacingSecond,
                                           Stop::QuitAfterFirstFont, Stop::QuitWhilePlacingSecond,
                                           Stop::CancelWhileCopyingSecond, Stop::CancelWhilePlacingSecond),
                         [](const ::testing::TestParamInfo<Stop>& info) { return Label(info.param); });

// "キャンセル" before a run and "完了" after one both lead back to a fresh
// selection screen that lists what the fonts folder now holds.
class FontInstallBackTest : public FontInstallScreenTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(FontInstallBackTest, OpensAFreshSelectionScreen) {
  const bool afterRun = GetParam();
  // A font from the middle of the list, so that the lists below show it taken out with the order
  // of the others kept.
  auto& screen = OpenSelecting({1});
  if (afterRun) fw::testing::Click(*screen.PushButton2());
  EXPECT_EQ(screen.PushButton1()->Caption(), afterRun ? "完了" : "キャンセル");

  fw::testing::Click(*screen.PushButton1());

  EXPECT_EQ(Live(kInstall), nullptr);
  ASSERT_TRUE(Shown(kShow));
  auto& show = Mac_Font_Show_Screen();
  const std::vector<std::string> installed =
      afterRun ? std::vector<std::string>{kNames[1]} : std::vector<std::string>{};
  // After a run the font moves from the left-hand choice to the installed list. Without a run all
  // four are still on offer.
  const std::vector<std::string> toInstall =
      afterRun ? std::vector<std::string>{kNames[0], kNames[2], kNames[3]} : kNames;
  EXPECT_EQ(Rows(*show.Listbox2()), installed);
  EXPECT_EQ(Rows(*show.Listbox1()), toInstall);
  // No selection is carried over from the earlier visit, which is also why the install button is
  // disabled until a row is clicked.
  for (int32_t r = 0; r < show.Listbox1()->ListCount(); ++r) EXPECT_FALSE(show.Listbox1()->Selected(r));
  EXPECT_FALSE(show.PushButton1()->Enabled());

  // A new choice builds a new install screen, ready to run.
  fw::testing::ClickRow(*show.Listbox1(), 0);
  fw::testing::Click(*show.PushButton1());
  auto& again = Mac_Font_Install_Screen();
  // Row 0 is the first font in both cases, since only the second was ever installed.
  EXPECT_EQ(Rows(*again.Listbox1()), std::vector<std::string>{kNames[0]});
  EXPECT_TRUE(again.PushButton2()->Enabled());
  // Back at the starting maximum of 100. A screen kept from the earlier run would still show 250,
  // with its value at 252.
  EXPECT_EQ(again.ProgressBar1()->Maximum(), 100);
  EXPECT_EQ(again.ProgressBar1()->Value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontInstallBackTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "DoneAfterARun" : "CancelBeforeARun";
                         });

}  // namespace
