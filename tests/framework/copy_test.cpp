// File copies on a throw-away startup volume.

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

TEST_F(FilesTest, CopyIntoAFolderAndOntoAnExistingFile) {
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(SpecialFolder::Temporary());
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Contents(SpecialFolder::Temporary()->NativePath() / "Font-Light"), "glyphs");

  fs::path installed = sandbox.WriteFile("Library/Fonts/Font-Light.otf", "an older, longer version");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Contents(installed), "glyphs");
  EXPECT_EQ(Names(installed.parent_path()), std::vector<std::string>{"Font-Light.otf"}) << "nothing left beside it";
}

// A disc mastered in capitals: the copies take the names as the paths spell
// them, and a file in the fonts folder whose name differs only in case is replaced.
TEST_F(FilesTest, CopiesTakeTheNamesAsThePathsSpellThem) {
  sandbox.WriteFile("Volumes/CAPS/FONTS/VOL3/FONT-LIGHT", "capital glyphs");
  fs::path variant = sandbox.WriteFile("Library/Fonts/FONT-LIGHT.OTF", "an older version");
  Ref<FolderItem> source = GetFolderItem("CAPS:fonts:vol3:Font-Light");
  ASSERT_TRUE(source->Exists());

  source->CopyFileTo(SpecialFolder::Temporary());
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Names(SpecialFolder::Temporary()->NativePath()), std::vector<std::string>{"Font-Light"});

  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Names(variant.parent_path()), std::vector<std::string>{"Font-Light.otf"});
  EXPECT_EQ(Contents(variant.parent_path() / "Font-Light.otf"), "capital glyphs");
}

TEST_F(FilesTest, CopyReplacesASymbolicLinkAndLeavesItsTargetAlone) {
  fs::path victim = sandbox.WriteFile("elsewhere/important", "keep me");
  fs::path link = sandbox.Root() / "Library/Fonts/Font-Light.otf";
  fs::create_symlink(victim, link);
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Contents(link), "glyphs");
  EXPECT_EQ(Contents(victim), "keep me");

  // A link to a folder is not entered either.
  fs::path folderLink = sandbox.Root() / "Library/Fonts/Other.otf";
  fs::create_directory_symlink(victim.parent_path(), folderLink);
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Other.otf"));
  EXPECT_EQ(Names(victim.parent_path()), std::vector<std::string>{"important"});
}

TEST_F(FilesTest, FailedCopiesLeaveNothingBehind) {
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  fs::path fonts = sandbox.Root() / "Library/Fonts";

  // The destination's folder went away after its item was made.
  Ref<FolderItem> gone = GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf");
  fs::remove(fonts);
  source->CopyFileTo(gone);
  EXPECT_EQ(source->LastErrorCode(), kFileNoFolder);
  fs::create_directory(fonts);

  // A write that fails part way: the file size limit stands in for a full disk.
  std::string big(300 * 1024, 'x');
  sandbox.WriteFile("Volumes/DISC/fonts/vol3/Big", big);
  auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  Ref<FolderItem> bigSource = GetFolderItem("DISC:fonts:vol3:Big");
  bigSource->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Big.otf"));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(bigSource->LastErrorCode(), kFileDiskFull);
  EXPECT_TRUE(Names(fonts).empty());

  // A source that is not there.
  Ref<FolderItem> missing = GetFolderItem("DISC:fonts:vol3:Gone");
  missing->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:"));
  EXPECT_EQ(missing->LastErrorCode(), kFileNotFound);
  EXPECT_TRUE(Names(fonts).empty());

  EXPECT_THROW(source->CopyFileTo(nullptr), NilObjectException);
}

// A source whose length changes while it is copied was not read as it stood:
// a read error, and nothing is left of the copy.
class ChangingSourceTest : public FilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangingSourceTest, IsAReadError) {
  const bool grows = GetParam();
  fs::path file = sandbox.WriteFile("Volumes/DISC/fonts/vol3/Big", "OTTO");
  fs::resize_file(file, 128 << 20);  // long enough to be caught while it is copied
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Big");
  const fs::path temp = SpecialFolder::Temporary()->NativePath();
  bool changed = false;
  ft::OnceWhen change([&] { return test_support::WritingInto(temp); }, [&] {
    changed = true;
    if (grows) std::ofstream(file, std::ios::app) << "more";
    else fs::resize_file(file, 1 << 20);
  });
  source->CopyFileTo(SpecialFolder::Temporary());
  ASSERT_TRUE(changed) << "the copy was over before the source changed";
  EXPECT_EQ(source->LastErrorCode(), kFileIOError);
  EXPECT_TRUE(ft::WaitUntil([&] { return Names(temp).empty() && !test_support::WritingInto(temp); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(Files, ChangingSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Grows" : "Shrinks"; });

TEST_F(FilesTest, CopyOntoAFolderGoesInsideIt) {
  sandbox.WriteFile("Library/Fonts/Font-Light.otf/inside", "x");
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Names(sandbox.Root() / "Library/Fonts/Font-Light.otf"), (std::vector<std::string>{"Font-Light", "inside"}));
}

}  // namespace
