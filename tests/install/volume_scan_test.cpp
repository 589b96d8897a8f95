// The volume scan and the fonts folder path.
#include "install/CD_Check.h"

#include <ostream>

#include "install_fixture.h"

namespace {

using install_test::InstallFixture;
namespace fs = std::filesystem;

using VolumeScanTest = InstallFixture;

// One set of mounted discs and the number the scan must leave in INI::CD_Check_Num, where 0 means
// no volume was found.
struct ScanCase {
  const char* label;
  std::vector<const char*> folders;  // below Volumes/
  int32_t found;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.label; }

class VolumeScanCaseTest : public VolumeScanTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(VolumeScanCaseTest, FindsTheHighestMountedVolume) {
  for (const char* f : GetParam().folders) sandbox_.MakeFolder(fs::path("Volumes") / f);
  CD_Check::CD_Check();
  EXPECT_EQ(INI::CD_Check_Num, GetParam().found);
}

// A disc counts only if its title and its fonts/volN folder both carry the number without a
// leading zero. Numbers compare as values: with 3 and 12 mounted the result is 12, although "3"
// sorts after "12" as text.
INSTANTIATE_TEST_SUITE_P(
    Discs, VolumeScanCaseTest,
    ::testing::Values(
        ScanCase{"NoDisc", {}, 0},
        ScanCase{"OnlyVolume7", {"HOLMVERA-vol7/fonts/vol7"}, 7},
        ScanCase{"Volumes3And12", {"HOLMVERA-vol3/fonts/vol3", "HOLMVERA-vol12/fonts/vol12"}, 12},
        ScanCase{"Volume5WithoutLeadingZero", {"HOLMVERA-vol5/fonts/vol5"}, 5},
        ScanCase{"TitleWithLeadingZeroIsNoVolume", {"HOLMVERA-vol05/fonts/vol05"}, 0},
        ScanCase{"Volume10", {"HOLMVERA-vol10/fonts/vol10"}, 10},
        ScanCase{"DiscWithoutFontsFolder", {"HOLMVERA-vol9/docs"}, 0},
        ScanCase{"OtherDisc", {"HOLMVERA/fonts/vol1"}, 0}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.label; });

TEST_F(VolumeScanTest, FillsTheFifteenTitlesAndNoOther) {
  // The second pass shows that a repeated scan rewrites the same entries and does not append to
  // them. Index n holds volume n, so 0 and 16 are the blank neighbours of the range.
  for (int scan = 0; scan < 2; ++scan) {
    CD_Check::CD_Check();
    EXPECT_EQ(INI::CD_Title(0), "");
    EXPECT_EQ(INI::CD_Title(16), "");
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(INI::CD_Title(n), "HOLMVERA-vol" + std::to_string(n));
  }
}

TEST_F(VolumeScanTest, ADiscEjectedBetweenTwoScansIsNoLongerFound) {
  sandbox_.MakeFolder("Volumes/HOLMVERA-vol4/fonts/vol4");
  CD_Check::CD_Check();
  // The number is a global that outlives the scan. Without this check the final 0 could also mean
  // that the disc was never found.
  ASSERT_EQ(INI::CD_Check_Num, 4);

  fs::remove_all(sandbox_.Root() / "Volumes" / "HOLMVERA-vol4");
  CD_Check::CD_Check();
  EXPECT_EQ(INI::CD_Check_Num, 0);
}

// Each look-up checks the system again, so the path follows the latest answer.
TEST_F(VolumeScanTest, TheFontsFolderIsTheStartupVolumesLibraryFonts) {
  struct Case {
    const char* label;
    // Empty stands for a system whose version cannot be read. Its path is blank like that of 9.2,
    // and only the code tells them apart: 0 against 1.
    std::optional<int32_t> version;
    const char* path;
    int32_t code;
  };
  const Case cases[] = {
      {"10.7", 0x1070, "Macintosh HD:Library:Fonts:", 222},
      {"10.5", 0x1050, "Macintosh HD:Library:Fonts:", 2},
      {"9.2", 0x920, "", 1},
      {"Unreadable", std::nullopt, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    sandbox_.Host().SetSystemVersion(c.version);
    EXPECT_EQ(Target_Folder::Target_Folder(), c.path);
    // Has to follow the path check, because the look-up in it is what refreshes osCheck.
    EXPECT_EQ(OS_Error_Check::osCheck, c.code);
  }
}

}  // namespace
