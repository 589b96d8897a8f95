// The font selection screen: the installed-font scan, the selection and its buttons.
#include "install/Mac_Font_Show_Screen.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ostream>

#include "install/Font_Select_Start.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install_fixture.h"

namespace {

using install_test::InstallFixture;
using test_support::Rows;
namespace fs = std::filesystem;
using namespace FONT_Name_Set;

// Live() and Shown() compare these strings with a window's FullClassName(), so they must match to
// the letter, the part before the dot included. A misspelt one would let the checks that a window
// is gone pass without proving anything.
constexpr const char* kShow = "Mac_Font_Show_Screen.Mac_Font_Show_Screen";
constexpr const char* kInstall = "Mac_Font_Install_Screen.Mac_Font_Install_Screen";
constexpr const char* kCansel = "Mac_Cansel_Screen.Mac_Cansel_Screen";
constexpr const char* kThanks = "Mac_Thanks_Screen.Mac_Thanks_Screen";

// Volume 12 carries four fonts, in this order.
const std::vector<std::string> kFiles = {"WendarStd-Medium", "WendarStd-Bold", "WendarStd-Extra",
                                         "WendarStd-Ultra"};
// Runs parallel to kFiles: index i in both is the same font, and ScanCase::installed uses that
// index too. Reordering one list alone breaks the expectations built from them.
const std::vector<std::string> kNames = {"ウェンダー Std M", "ウェンダー Std B", "ウェンダー Std E",
                                         "ウェンダー Std U"};

class FontShowScreenTest : public InstallFixture {
 protected:
  // Accepting the agreement with volume 12 in the drive.
  class Mac_Font_Show_Screen& OpenWithVolume12() {
    // The disc has to be mounted before Font_Select_Start(), because without one both lists open
    // empty.
    MountDisc(12, kFiles);
    Font_Select_Start();
    // This calls the function that returns the open screen. It shares its name with the class and
    // hides it, hence the "class" keyword in the return type.
    return Mac_Font_Show_Screen();
  }
};

// What stands in the fonts folder under a name.
enum class Kind { Font, Folder, EmptyFile, DanglingLink, Fifo, LinkToFont };

struct Item {
  std::string name;
  // The default lets a case name an ordinary font by its file name alone, as in {"zzz.otf"}.
  Kind kind = Kind::Font;
};

struct ScanCase {
  const char* label;
  std::vector<Item> items;      // in the fonts folder
  // Indexes into kFiles and kNames, looked up by membership, so their order here has no effect.
  std::vector<int> installed;   // catalogue rows expected in the lower list
};

// GoogleTest finds this by argument-dependent look-up and prints the label in a failure instead of
// the raw bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one the fixture already has.
class FontShowScanTest : public FontShowScreenTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(FontShowScanTest, SplitsTheCatalogueIntoInstalledAndToInstall) {
  const fs::path fonts = fs::path("Library/Fonts");
  for (const Item& item : GetParam().items) {
    // The full path is for the calls that go straight to the file system; the sandbox_ helpers
    // take the path relative to the sandbox root.
    const fs::path path = sandbox_.Root() / fonts / item.name;
    switch (item.kind) {
      case Kind::Font: sandbox_.WriteFile(fonts / item.name, "x"); break;
      case Kind::Folder: sandbox_.MakeFolder(fonts / item.name); break;
      case Kind::EmptyFile: sandbox_.WriteFile(fonts / item.name, ""); break;
      // The target is never created, so the folder lists the name but following it leads nowhere.
      case Kind::DanglingLink: fs::create_symlink(sandbox_.Root() / "nowhere.otf", path); break;
      // Nothing ever writes to this pipe, so a scan that opened it for an ordinary blocking read
      // would hang instead of failing.
      case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); break;
      case Kind::LinkToFont:
        // The target has another name and lies outside the fonts folder, so only the link's own
        // name can match the catalogue.
        fs::create_symlink(sandbox_.WriteFile("Elsewhere/font.otf", "a font"), path);
        break;
    }
  }
  auto& screen = OpenWithVolume12();

  std::vector<std::string> installed, toInstall, toInstallFiles;
  // Walking by catalogue index makes the expected order independent of the order in which the
  // items were created. "EveryFont" creates Ultra first, yet the lower list must read M, B, E, U.
  for (size_t i = 0; i < kFiles.size(); ++i) {
    const auto& expected = GetParam().installed;
    if (std::find(expected.begin(), expected.end(), static_cast<int>(i)) != expected.end()) {
      installed.push_back(kNames[i]);
    } else {
      toInstall.push_back(kNames[i]);
      toInstallFiles.push_back(kFiles[i]);
    }
  }
  EXPECT_EQ(Rows(*screen.Listbox2()), installed);
  EXPECT_EQ(Rows(*screen.Listbox1()), toInstall);
  // The OTF_New arrays are indexed by row of the upper list, not by catalogue row. With font 2
  // installed, row 2 holds WendarStd-Ultra, which is catalogue index 3.
  for (size_t r = 0; r < toInstall.size(); ++r) {
    EXPECT_EQ(OTF_NewFileName(static_cast<int32_t>(r)), toInstallFiles[r]);
    EXPECT_EQ(OTF_NewFontName(static_cast<int32_t>(r)), toInstall[r]);
    EXPECT_TRUE(screen.Listbox1()->CellBold(static_cast<int32_t>(r), 0));
  }
  EXPECT_FALSE(screen.PushButton1()->Enabled());
}

// A font counts as installed when an entry equals its file name plus ".otf", ignoring case, and
// leads to a file with contents. One good entry is enough, even beside an empty one in other
// letter case. The side-by-side cases need a case-sensitive file system to hold their names as
// separate files. Labels become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    FontsFolder, FontShowScanTest,
    ::testing::Values(
        ScanCase{"Empty", {}, {}},
        ScanCase{"FileNamedWithOtf", {{"Aardvark.otf"}, {"WendarStd-Extra.otf"}, {"zzz.otf"}}, {2}},
        ScanCase{"OtherLetterCase", {{"WENDARSTD-EXTRA.OTF"}}, {2}},
        ScanCase{"CaseVariantsSideBySide",
                 {{"WendarStd-Extra.otf"}, {"wendarstd-extra.otf"}, {"WENDARSTD-EXTRA.OTF"}}, {2}},
        // Nothing under the font's name that could be a font: installing puts it right.
        ScanCase{"FolderNamedWithOtf", {{"WendarStd-Extra.otf", Kind::Folder}, {"zzz"}}, {}},
        ScanCase{"EmptyFileNamedWithOtf", {{"WendarStd-Extra.otf", Kind::EmptyFile}}, {}},
        ScanCase{"DanglingLinkNamedWithOtf", {{"WendarStd-Extra.otf", Kind::DanglingLink}}, {}},
        ScanCase{"FifoNamedWithOtf", {{"WendarStd-Extra.otf", Kind::Fifo}}, {}},
        ScanCase{"EmptyBesideAFontInOtherCase",
                 {{"WendarStd-Extra.otf", Kind::EmptyFile}, {"WENDARSTD-EXTRA.OTF"}}, {2}},
        ScanCase{"LinkToAFont", {{"WendarStd-Extra.otf", Kind::LinkToFont}}, {2}},
        ScanCase{"NoExtension", {{"WendarStd-Extra"}}, {}},
        ScanCase{"SameLengthAndEndingOtherName", {{"VendarStd-Extra.otf"}, {"WendarStd_Extra.otf"}}, {}},
        ScanCase{"OtherExtension", {{"WendarStd-Extra.ttf"}, {"WendarStd-Extra.otf.bak"}}, {}},
        ScanCase{"InterleavedKeepCatalogueOrder", {{"WendarStd-Extra.otf"}, {"WendarStd-Medium.otf"}},
                 {0, 2}},
        ScanCase{"EveryFont",
                 {{"WendarStd-Ultra.otf"}, {"WendarStd-Medium.otf"}, {"WendarStd-Bold.otf"},
                  {"WendarStd-Extra.otf"}},
                 {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.label; });

// A fonts folder that is missing or cannot be named leaves every font to install.
enum class NoFontsFolder { Removed, FileInItsPlace, SystemUnreadable };

const char* Label(NoFontsFolder c) {
  switch (c) {
    case NoFontsFolder::Removed: return "Removed";
    case NoFontsFolder::FileInItsPlace: return "FileInItsPlace";
    case NoFontsFolder::SystemUnreadable: return "SystemUnreadable";
  }
  // Reached only with a value that is no enumerator; it gives every path a return value.
  return "";
}
void PrintTo(NoFontsFolder c, std::ostream* os) { *os << Label(c); }

class FontShowNoFolderTest : public FontShowScreenTest,
                             public ::testing::WithParamInterface<NoFontsFolder> {};

TEST_P(FontShowNoFolderTest, EveryFontIsStillToInstall) {
  // Planted in every case, so a scan that still reached the folder would list Bold as installed
  // and fail the test. With the system unreadable the file stays in place and only the folder's
  // path is lost.
  sandbox_.WriteFile("Library/Fonts/WendarStd-Bold.otf", "x");
  switch (GetParam()) {
    case NoFontsFolder::Removed:
      fs::remove_all(Fonts());
      break;
    case NoFontsFolder::FileInItsPlace:
      // The folder has to go first, since a plain file cannot be written where a directory stands.
      fs::remove_all(Fonts());
      sandbox_.WriteFile("Library/Fonts", "x");
      break;
    case NoFontsFolder::SystemUnreadable:
      sandbox_.Host().SetSystemVersion(std::nullopt);
      break;
  }
  auto& screen = OpenWithVolume12();
  EXPECT_EQ(Rows(*screen.Listbox1()), kNames);
  EXPECT_EQ(screen.Listbox2()->ListCount(), 0);
  // Failing to read the folder must not leave a framework exception behind either.
  EXPECT_EQ(fw::testing::PendingException(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, FontShowNoFolderTest,
                         ::testing::Values(NoFontsFolder::Removed, NoFontsFolder::FileInItsPlace,
                                           NoFontsFolder::SystemUnreadable),
                         [](const ::testing::TestParamInfo<NoFontsFolder>& info) {
                           return Label(info.param);
                         });

TEST_F(FontShowScreenTest, SelectedRowsAreCopiedIntoTheSelectionArraysByRow) {
  auto& screen = OpenWithVolume12();
  // Row 20 lies beyond the four rows of the list, so this entry disappears only if a selection
  // change clears the arrays past the visible rows.
  OTF_SelectFileName(20) = "left over";

  fw::testing::ClickRow(*screen.Listbox1(), 0);
  // Clicks add up: row 2 joins row 0 instead of replacing it.
  fw::testing::ClickRow(*screen.Listbox1(), 2);

  EXPECT_EQ(OTF_SelectFileName(0), kFiles[0]);
  EXPECT_EQ(OTF_SelectFontName(0), kNames[0]);
  // An unselected row leaves a blank at its own index, so the arrays can have gaps and readers
  // must not stop at the first empty entry.
  EXPECT_EQ(OTF_SelectFileName(1), "");
  EXPECT_EQ(OTF_SelectFontName(1), "");
  EXPECT_EQ(OTF_SelectFileName(2), kFiles[2]);
  EXPECT_EQ(OTF_SelectFontName(2), kNames[2]);
  EXPECT_EQ(OTF_SelectFileName(20), "");
  EXPECT_TRUE(screen.PushButton1()->Enabled());

  // A second click on a selected row takes it out again; with both gone the arrays are blank and
  // the button is disabled.
  fw::testing::ClickRow(*screen.Listbox1(), 0);
  fw::testing::ClickRow(*screen.Listbox1(), 2);

  for (int i = 0; i <= 25; ++i) {
    EXPECT_EQ(OTF_SelectFileName(i), "") << i;
    EXPECT_EQ(OTF_SelectFontName(i), "") << i;
  }
  EXPECT_FALSE(screen.PushButton1()->Enabled());
}

TEST_F(FontShowScreenTest, InstallOpensTheInstallScreenAndClosesTheSelection) {
  auto& screen = OpenWithVolume12();
  // Row 1 leaves entry 0 blank, so the install screen has to skip the gap to list just this font.
  fw::testing::ClickRow(*screen.Listbox1(), 1);
  fw::testing::Click(*screen.PushButton1());

  EXPECT_EQ(Live(kShow), nullptr);
  ASSERT_TRUE(Shown(kInstall));
  EXPECT_EQ(Rows(*Mac_Font_Install_Screen().Listbox1()), std::vector<std::string>{kNames[1]});
}

TEST_F(FontShowScreenTest, InstallDoesNothingOnASystemWithoutAFontsFolder) {
  // Without a system version the fonts folder has no path. The fonts can still be selected, but
  // the button must then leave this screen open.
  sandbox_.Host().SetSystemVersion(std::nullopt);
  auto& screen = OpenWithVolume12();
  fw::testing::ClickRow(*screen.Listbox1(), 0);
  fw::testing::Click(*screen.PushButton1());

  EXPECT_TRUE(Shown(kShow));
  EXPECT_EQ(Live(kInstall), nullptr);
}

TEST_F(FontShowScreenTest, WithoutADiscTheListsAreEmptyAndQuitAsksToAbort) {
  // Called directly because OpenWithVolume12() would mount a disc.
  Font_Select_Start();
  auto& screen = Mac_Font_Show_Screen();

  EXPECT_EQ(screen.Listbox1()->ListCount(), 0);
  EXPECT_EQ(screen.Listbox2()->ListCount(), 0);
  EXPECT_FALSE(screen.PushButton1()->Enabled());

  fw::testing::Click(*screen.PushButton2());
  EXPECT_TRUE(Shown(kCansel));
  EXPECT_TRUE(Shown(kShow));
  EXPECT_EQ(Live(kThanks), nullptr);
}

TEST_F(FontShowScreenTest, EveryFontPresentLeavesNothingToSelectAndQuitAsksToAbort) {
  // kFiles holds names without an extension, so it is added here. Fonts that were already present
  // do not count as an install, so Quit still asks to abort.
  for (const auto& f : kFiles) sandbox_.WriteFile(fs::path("Library/Fonts") / (f + ".otf"), "x");
  auto& screen = OpenWithVolume12();
  EXPECT_EQ(screen.Listbox1()->ListCount(), 0);
  EXPECT_FALSE(screen.PushButton1()->Enabled());

  fw::testing::Click(*screen.PushButton2());
  EXPECT_TRUE(Shown(kCansel));
  EXPECT_TRUE(Shown(kShow));
}

TEST_F(FontShowScreenTest, QuitAfterAnInstallOpensTheFinishedScreen) {
  auto& screen = OpenWithVolume12();
  // No font is really placed: the flag alone must switch Quit from the abort question to the
  // finished screen.
  Target_Folder::g_install = true;  // what the install loop leaves after placing a font

  fw::testing::Click(*screen.PushButton2());
  EXPECT_TRUE(Shown(kThanks));
  EXPECT_EQ(Live(kShow), nullptr);
  EXPECT_EQ(Live(kCansel), nullptr);
}

TEST_F(FontShowScreenTest, AFontsFolderOfTenThousandFilesOpensAtOnce) {
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    // Gives Unrelated-00000.otf to Unrelated-09999.otf, 19 characters each, well within the
    // buffer. They share the fonts' extension, so it cannot be used to rule them out.
    std::snprintf(name, sizeof name, "Unrelated-%05d.otf", i);
    std::ofstream(Fonts() / name).put('x');
  }
  sandbox_.WriteFile("Library/Fonts/CaldusStd-Bold.otf", "x");
  // An empty disc folder is enough: the rows come from the catalogue, not from the files on the
  // disc. Volume 1 has 15 fonts, one installed and 14 left.
  MountDisc(1, {});

  // The clock starts after the files are written, so only the opening is measured; steady_clock is
  // not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  Font_Select_Start();
  const auto took = std::chrono::steady_clock::now() - start;

  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(Rows(*Mac_Font_Show_Screen().Listbox2()), std::vector<std::string>{"カルダス Std B"});
  EXPECT_EQ(Mac_Font_Show_Screen().Listbox1()->ListCount(), 14);
}

}  // namespace
