// Folder items: the special folders, listings, deletion and pictures.

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "tests/framework/files_fixture.h"
#include "tests/support/helpers.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using files_test::FilesTest;

// Covers the range of volume numbers, 0 for the startup volume and nil past the last, and the life
// of the temporary folder from its making to its removal.
TEST_F(FilesTest, VolumeZeroAndTheTemporaryFolder) {
  EXPECT_EQ(Volume(0)->AbsolutePath(), "Macintosh HD:");
  EXPECT_TRUE(Volume(1).IsNil());
  Ref<FolderItem> temp = SpecialFolder::Temporary();
  ASSERT_TRUE(temp->Directory());
  // The mask keeps the nine permission bits, so equality with owner_all (0700) also proves that
  // group and others have no access.
  EXPECT_EQ(fs::status(temp->NativePath()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Reachable by its own classic path.
  Ref<FolderItem> again = GetFolderItem(temp->AbsolutePath());
  ASSERT_FALSE(again.IsNil());
  EXPECT_EQ(again->NativePath(), temp->NativePath());
  // The path is copied before the removal, so the last check asks the disk and not the item.
  fs::path native = temp->NativePath();
  CurrentHost().RemoveTemporaryFolder();
  EXPECT_FALSE(fs::exists(native));
}

TEST_F(FilesTest, ListsAFolderOnce) {
  for (const char* n : {"c", "a", "b"}) sandbox.WriteFile(fs::path("Volumes/DISC/list") / n, n);
  Ref<FolderItem> folder = GetFolderItem("DISC:list:");
  ASSERT_EQ(folder->Count(), 3);
  sandbox.WriteFile("Volumes/DISC/list/d", "late");
  EXPECT_EQ(folder->Count(), 3) << "the first listing is kept";
  std::vector<std::string> names;
  for (int k = 1; k <= 3; ++k) names.push_back(folder->Item(k)->Name());
  // Sorted because a listing promises no order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(&folder->Item(2), &folder->Item(2)) << "an item is made once";
  // Positions run from 1 to Count(). With three items kept, 0 and 4 are both outside, although the
  // folder holds four files by now.
  EXPECT_TRUE(folder->Item(0).IsNil());
  EXPECT_TRUE(folder->Item(4).IsNil());
  EXPECT_EQ(GetFolderItem("DISC:list:")->Count(), 4) << "a new item lists anew";
}

TEST_F(FilesTest, ItemWalksTenThousandEntriesQuickly) {
  fs::path big = sandbox.MakeFolder("Volumes/DISC/big");
  // The unnamed stream creates an empty file and closes it at the end of the statement.
  for (int i = 0; i < 10000; ++i) std::ofstream(big / ("f" + std::to_string(i)));
  auto start = std::chrono::steady_clock::now();
  Ref<FolderItem> folder = GetFolderItem("DISC:big:");
  size_t total = 0;
  // Makes 15 * 10000 = 150000 Item calls. A search from the first entry on each call would take
  // hundreds of millions of steps, so the limit holds only if Item reaches its entry directly. The
  // listing itself is timed too.
  for (int walk = 0; walk < 15; ++walk)
    for (int k = 1; k <= folder->Count(); ++k) total += folder->Item(k)->Name().size();
  EXPECT_GT(total, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(FilesTest, DeleteRemovesAFile) {
  fs::path p = sandbox.WriteFile("Library/Fonts/x.otf", "x");
  Ref<FolderItem> item = GetFolderItem("Macintosh HD:Library:Fonts:x.otf");
  item->Delete();
  EXPECT_EQ(item->LastErrorCode(), 0);
  EXPECT_FALSE(fs::exists(p));
  // Asks the same item again, so Exists must not answer from before the deletion.
  EXPECT_FALSE(item->Exists());
}

TEST_F(FilesTest, PicturesOpenOrGiveNil) {
  sandbox.WriteFile("Volumes/DISC/not-a-picture.gif", "GIF? no");
  // A file that cannot be decoded and a file that is absent must give the same nil.
  EXPECT_TRUE(GetFolderItem("DISC:not-a-picture.gif")->OpenAsPicture().IsNil());
  EXPECT_TRUE(GetFolderItem("DISC:missing.jpg")->OpenAsPicture().IsNil());
}


}  // namespace
