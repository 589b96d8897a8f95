// What killed runs leave behind, and its removal by the next run.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "tests/framework/files_fixture.h"
#include "tests/support/helpers.h"

namespace fs = std::filesystem;
namespace ft = fw::testing;
using namespace std::chrono_literals;

namespace {

using files_test::FilesTest;

using test_support::Contents;
using test_support::Names;

// What a killed run left is removed by the next one, what a live run holds is
// not: part files beside a copy's target, and temporary folders of runs.
TEST_F(FilesTest, LeftoversOfGoneRunsAreRemovedAndThoseOfLiveOnesStay) {
  fs::path fonts = sandbox.Root() / "Library/Fonts";
  fs::path elsewhere = sandbox.WriteFile("elsewhere/keep", "keep me");
  sandbox.WriteFile("Library/Fonts/.Gone.otf.abcdefghij.part", "part of a font");
  fs::path live = sandbox.WriteFile("Library/Fonts/.Live.otf.0123456789.part", "being written");
  sandbox.WriteFile("Library/Fonts/.notes.part", "not a part file's name");
  fs::path liveTemp = sandbox.MakeFolder("tmp/otf-installer-Live01");
  fs::path goneTemp = sandbox.MakeFolder("tmp/otf-installer-Gone01");
  sandbox.WriteFile("tmp/otf-installer-Gone01/Font-Light", "a whole font");
  fs::create_directory_symlink(elsewhere.parent_path(), goneTemp / "link");
  // A live run holds its files locked.
  int liveFd = ::open(live.c_str(), O_RDONLY);
  int liveTempFd = ::open(liveTemp.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  ASSERT_EQ(::flock(liveTempFd, LOCK_EX), 0);

  Ref<FolderItem> temp = SpecialFolder::Temporary();
  GetFolderItem("DISC:fonts:vol3:Font-Light")->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));

  EXPECT_EQ(Names(fonts), (std::vector<std::string>{".Live.otf.0123456789.part", ".notes.part", "Font-Light.otf"}));
  std::vector<std::string> temporaries{"otf-installer-Live01", temp->NativePath().filename().string()};
  std::sort(temporaries.begin(), temporaries.end());
  EXPECT_EQ(Names(sandbox.Root() / "tmp"), temporaries);
  EXPECT_EQ(Contents(elsewhere), "keep me") << "a link in a removed folder is not followed";
  ::close(liveFd);
  ::close(liveTempFd);
}

}  // namespace
