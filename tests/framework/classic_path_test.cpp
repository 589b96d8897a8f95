// Classic paths resolved on a throw-away startup volume.

#include <thread>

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

struct PathCase {
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }
  const char* name;
  const char* path;
  bool resolves;
  bool exists;
  const char* absolute;  // the item's classic path, when it resolves
};

class PathTest : public FilesTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, ResolvesOnlyInsideAMountedVolume) {
  const PathCase& c = GetParam();
  Ref<FolderItem> item = GetFolderItem(c.path, 0);
  ASSERT_EQ(!item.IsNil(), c.resolves);
  if (!item) return;
  EXPECT_EQ(item->Exists(), c.exists);
  EXPECT_EQ(item->AbsolutePath(), c.absolute);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathTest,
    ::testing::Values(
        PathCase{"UnmountedVolume", "OTHER:fonts:vol3", false, false, ""},
        PathCase{"MountedFolder", "DISC:fonts:vol3", true, true, "DISC:fonts:vol3:"},
        PathCase{"FolderPathWithColon", "DISC:fonts:vol3:", true, true, "DISC:fonts:vol3:"},
        PathCase{"File", "DISC:fonts:vol3:Font-Light", true, true, "DISC:fonts:vol3:Font-Light"},
        PathCase{"MissingLastPart", "DISC:fonts:vol4", true, false, "DISC:fonts:vol4"},
        PathCase{"MissingMiddlePart", "DISC:gone:vol3", false, false, ""},
        PathCase{"VolumeItself", "DISC:", true, true, "DISC:"},
        PathCase{"StartupVolume", "Macintosh HD:Library:Fonts:", true, true, "Macintosh HD:Library:Fonts:"},
        PathCase{"DotDot", "DISC:fonts:..:..:etc", false, false, ""},
        PathCase{"Dot", "DISC:.:fonts", false, false, ""},
        PathCase{"EmptyComponent", "DISC:fonts::vol3", false, false, ""},
        PathCase{"Slash", "DISC:fonts/vol3", false, false, ""},
        PathCase{"NoVolume", ":fonts", false, false, ""},
        PathCase{"RelativeName", "fonts", false, false, ""},
        PathCase{"SlashInVolume", "../DISC:fonts", false, false, ""},
        // Names as the Mac's disks match them: another case is the same name.
        PathCase{"VolumeInSmallLetters", "disc:fonts:vol3", true, true, "disc:fonts:vol3:"},
        PathCase{"FoldersInCapitals", "DISC:FONTS:VOL3", true, true, "DISC:fonts:vol3:"},
        PathCase{"FileInCapitals", "DISC:fonts:vol3:FONT-LIGHT", true, true, "DISC:fonts:vol3:Font-Light"},
        PathCase{"StartupVolumeInOtherCase", "MACINTOSH HD:library:FONTS:", true, true,
                 "Macintosh HD:Library:Fonts:"},
        PathCase{"VolumeDiffersInMoreThanCase", "DISK:fonts:vol3", false, false, ""},
        PathCase{"FolderDiffersInMoreThanCase", "DISC:font:vol3", false, false, ""},
        PathCase{"FileDiffersInMoreThanCase", "DISC:fonts:vol3:Font_Light", true, false,
                 "DISC:fonts:vol3:Font_Light"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of several names that differ only in case the exact one wins, then the first
// in byte order; the item keeps the spelling it was asked for.
TEST_F(FilesTest, ExactNameFirstThenTheFirstCaseVariantInByteOrder) {
  for (const char* n : {"Abc", "abc", "ABC"}) sandbox.WriteFile(fs::path("Volumes/DISC/case") / n, n);
  sandbox.MakeFolder("Volumes/disc/case");

  Ref<FolderItem> exact = GetFolderItem("DISC:case:abc");
  EXPECT_EQ(exact->Name(), "abc");
  EXPECT_EQ(exact->SpelledName(), "abc");
  EXPECT_EQ(Contents(exact->NativePath()), "abc");

  Ref<FolderItem> variant = GetFolderItem("DISC:case:aBc");
  EXPECT_EQ(variant->Name(), "ABC");
  EXPECT_EQ(variant->SpelledName(), "aBc");
  EXPECT_EQ(variant->AbsolutePath(), "DISC:case:ABC");
  EXPECT_EQ(Contents(variant->NativePath()), "ABC");

  EXPECT_EQ(GetFolderItem("DISC:case:missing")->SpelledName(), "missing");
  EXPECT_EQ(GetFolderItem("Disc:case:")->NativePath(), sandbox.Root() / "Volumes/DISC/case")
      << "of two volumes that match ignoring case, the first in byte order";
}

// A host whose startup volume's Library:Fonts lies in a folder elsewhere, as
// the machine's does on Linux.
class StandInHost : public FolderHost {
 public:
  StandInHost(fs::path root, fs::path fonts)
      : FolderHost(root, 0x1070, fs::path(), [](const std::string&) {}), fonts_(std::move(fonts)) {}
  std::optional<StandIn> StandInFolder() const override { return StandIn{{"Library", "Fonts"}, fonts_}; }
  void MakeStandInFolder() override {
    ++made;
    fs::create_directories(fonts_);
  }
  int made = 0;

 private:
  fs::path fonts_;
};

TEST_F(FilesTest, AStandInFolderKeepsItsClassicPathAndIsMadeOnlyForWhatGoesInside) {
  const fs::path fonts = sandbox.Root() / "home/share/fonts";
  auto owned = std::make_unique<StandInHost>(sandbox.Root(), fonts);
  StandInHost& host = *owned;
  SetHost(std::move(owned));

  // The selection screen's look: the folder itself, listed, makes nothing.
  Ref<FolderItem> folder = GetFolderItem("Macintosh HD:Library:Fonts:");
  ASSERT_FALSE(folder.IsNil());
  EXPECT_FALSE(folder->Exists());
  EXPECT_EQ(folder->Count(), 0);
  EXPECT_EQ(folder->NativePath(), fonts);
  EXPECT_EQ(host.made, 0);

  // The install loop's: a font inside it.
  Ref<FolderItem> font = GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf");
  ASSERT_FALSE(font.IsNil());
  EXPECT_EQ(host.made, 1);
  EXPECT_TRUE(folder->Directory());
  EXPECT_EQ(folder->AbsolutePath(), "Macintosh HD:Library:Fonts:");
  EXPECT_EQ(font->AbsolutePath(), "Macintosh HD:Library:Fonts:Font-Light.otf");
  EXPECT_EQ(font->NativePath(), fonts / "Font-Light.otf");
  GetFolderItem("DISC:fonts:vol3:Font-Light")->CopyFileTo(font);
  EXPECT_EQ(Contents(fonts / "Font-Light.otf"), "glyphs");
  EXPECT_TRUE(Names(sandbox.Root() / "Library/Fonts").empty()) << "the startup volume's own folder is left alone";
  EXPECT_EQ(host.made, 1);

  // Every way to the folder leads there: another case, its listing, the startup volume's children.
  Ref<FolderItem> again = GetFolderItem("macintosh hd:LIBRARY:fonts:");
  EXPECT_EQ(again->AbsolutePath(), "Macintosh HD:Library:Fonts:");
  ASSERT_EQ(again->Count(), 1);
  EXPECT_EQ(again->Item(1)->NativePath(), fonts / "Font-Light.otf");
  EXPECT_EQ(again->Item(1)->AbsolutePath(), "Macintosh HD:Library:Fonts:Font-Light.otf");
  EXPECT_EQ(Volume(0)->Child("Library")->Child("Fonts")->NativePath(), fonts);
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:")->NativePath(), sandbox.Root() / "Library");
}

// A case variant is found from one listing of its folder, kept true as this
// run's copies change the folder, and listed again once others changed it.
TEST_F(FilesTest, CaseVariantsFollowTheFolderAsItChanges) {
  const fs::path fonts = sandbox.Root() / "Library/Fonts";
  sandbox.WriteFile("Library/Fonts/FONT-LIGHT.OTF", "");
  Ref<FolderItem> onVariant = GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf");
  EXPECT_EQ(onVariant->Name(), "FONT-LIGHT.OTF");

  // This run's copy replaces the variant, and the item names what it placed.
  GetFolderItem("DISC:fonts:vol3:Font-Light")->CopyFileTo(onVariant);
  EXPECT_EQ(onVariant->Name(), "Font-Light.otf");
  EXPECT_EQ(onVariant->Length(), 6);
  EXPECT_EQ(Names(fonts), std::vector<std::string>{"Font-Light.otf"});
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:Fonts:FONT-light.OTF")->Name(), "Font-Light.otf");

  // Others' changes: a variant made, then one removed.
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:Fonts:other.otf")->Name(), "other.otf");
  std::this_thread::sleep_for(20ms);  // past the folder's last change, as the file system dates it
  sandbox.WriteFile("Library/Fonts/OTHER.OTF", "x");
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:Fonts:other.otf")->Name(), "OTHER.OTF");
  std::this_thread::sleep_for(20ms);
  fs::remove(fonts / "OTHER.OTF");
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:Fonts:other.otf")->Name(), "other.otf");
}

}  // namespace
