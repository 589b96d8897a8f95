// Classic paths, folder items and file copies on a throw-away startup volume.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>

#include "framework/Testing.h"
#include "tests/support/helpers.h"

namespace fs = std::filesystem;
namespace ft = fw::testing;
using namespace std::chrono_literals;

namespace {

using test_support::Contents;
using test_support::Names;

// Gives each test a fresh startup volume with one font on a mounted volume DISC and an empty
// Library/Fonts. Classic paths map onto it: "DISC:" is Volumes/DISC under the sandbox root, and
// "Macintosh HD:" is the root itself.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox.WriteFile("Volumes/DISC/fonts/vol3/Font-Light", "glyphs");
    sandbox.MakeFolder("Library/Fonts");
  }
  // GoogleTest calls this before it destroys the fixture, so the runtime is reset while the
  // sandbox member still exists.
  void TearDown() override { ft::ResetRuntime(); }
  ft::Sandbox sandbox;
};

struct PathCase {
  // GoogleTest finds this by argument-dependent lookup and prints the path for a failing case
  // instead of the struct's raw bytes.
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }
  // Becomes the end of the test's name, so it must be unique in the list and hold letters and
  // digits only; the path with its colons could not serve.
  const char* name;
  const char* path;
  // False means GetFolderItem gives nil; the test then returns before it looks at the two fields
  // below.
  bool resolves;
  bool exists;
  const char* absolute;  // the item's classic path, when it resolves
};

class PathTest : public FilesTest, public ::testing::WithParamInterface<PathCase> {};

// Only the last part of a path may be missing. "DISC:fonts:vol4" still gives an item, which is
// what lets a copy name a file that does not exist yet, while "DISC:gone:vol3" gives nil because
// the folder that should hold vol3 is not there.
TEST_P(PathTest, ResolvesOnlyInsideAMountedVolume) {
  const PathCase& c = GetParam();
  Ref<FolderItem> item = GetFolderItem(c.path, 0);
  ASSERT_EQ(!item.IsNil(), c.resolves);
  if (!item) return;
  EXPECT_EQ(item->Exists(), c.exists);
  // An existing folder's path ends in a colon even if the caller left it out. Folders and files
  // come back as the disc spells them, but "disc:" keeps the caller's case, and the startup volume
  // comes back as "Macintosh HD".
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
  // Each file holds its own name, so its contents tell which of the three was opened. The sandbox
  // must lie on a case-sensitive file system for them to stand side by side.
  for (const char* n : {"Abc", "abc", "ABC"}) sandbox.WriteFile(fs::path("Volumes/DISC/case") / n, n);
  // A second volume that differs from DISC only in case, for the last check: "Disc" matches
  // neither exactly, and DISC wins because capitals come before small letters in byte order.
  sandbox.MakeFolder("Volumes/disc/case");

  Ref<FolderItem> exact = GetFolderItem("DISC:case:abc");
  EXPECT_EQ(exact->Name(), "abc");
  EXPECT_EQ(exact->SpelledName(), "abc");
  EXPECT_EQ(Contents(exact->NativePath()), "abc");

  // No file is called exactly aBc. In byte order the candidates run ABC, Abc, abc, so ABC is
  // taken; Name gives the disc's spelling and SpelledName the one asked for.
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
  // Pairs the classic path below the startup volume, one component per entry, with the native
  // folder that stands in for it.
  std::optional<StandIn> StandInFolder() const override { return StandIn{{"Library", "Fonts"}, fonts_}; }
  // Counts its calls, so that the test can tell a mere look at the folder from a request that had
  // to create it.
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
  // The reference is taken before the pointer is moved into SetHost, since owned is null
  // afterwards; it lets the test read the counter while the host is in use.
  StandInHost& host = *owned;
  SetHost(std::move(owned));

  // The selection screen's look: the folder itself, listed, makes nothing.
  Ref<FolderItem> folder = GetFolderItem("Macintosh HD:Library:Fonts:");
  // The item is not nil although its native folder does not exist yet; it merely counts as an
  // empty folder.
  ASSERT_FALSE(folder.IsNil());
  EXPECT_FALSE(folder->Exists());
  EXPECT_EQ(folder->Count(), 0);
  EXPECT_EQ(folder->NativePath(), fonts);
  EXPECT_EQ(host.made, 0);

  // The install loop's: a font inside it.
  Ref<FolderItem> font = GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf");
  ASSERT_FALSE(font.IsNil());
  // Resolving a path inside the folder is enough to make it, before any copy starts. The item
  // obtained earlier then sees the new folder too.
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
  // A new item is needed to see the font, because the first one has already listed itself as empty
  // and an item keeps its first listing.
  ASSERT_EQ(again->Count(), 1);
  EXPECT_EQ(again->Item(1)->NativePath(), fonts / "Font-Light.otf");
  EXPECT_EQ(again->Item(1)->AbsolutePath(), "Macintosh HD:Library:Fonts:Font-Light.otf");
  EXPECT_EQ(Volume(0)->Child("Library")->Child("Fonts")->NativePath(), fonts);
  // Only Library:Fonts is redirected; its parent still leads to the startup volume's own Library.
  EXPECT_EQ(GetFolderItem("Macintosh HD:Library:")->NativePath(), sandbox.Root() / "Library");
}

TEST_F(FilesTest, VolumeZeroAndTheTemporaryFolder) {
  EXPECT_EQ(Volume(0)->AbsolutePath(), "Macintosh HD:");
  // Nil even though the sandbox has DISC under Volumes: a mounted disc is reached by its name
  // here, not by the next index.
  EXPECT_TRUE(Volume(1).IsNil());
  Ref<FolderItem> temp = SpecialFolder::Temporary();
  ASSERT_TRUE(temp->Directory());
  // Exactly mode 0700, so no other ordinary user can list or enter the folder.
  EXPECT_EQ(fs::status(temp->NativePath()).permissions() & fs::perms::all, fs::perms::owner_all);
  // Reachable by its own classic path.
  Ref<FolderItem> again = GetFolderItem(temp->AbsolutePath());
  ASSERT_FALSE(again.IsNil());
  EXPECT_EQ(again->NativePath(), temp->NativePath());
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
  // Folder items count from 1 to Count, unlike menu items, so 0 and 4 are the nearest indexes
  // outside this folder. The names are sorted afterwards because the test does not rely on the
  // listing's order.
  for (int k = 1; k <= 3; ++k) names.push_back(folder->Item(k)->Name());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
  // Compares the addresses of the returned references, which match only if both calls hand out the
  // same stored Ref.
  EXPECT_EQ(&folder->Item(2), &folder->Item(2)) << "an item is made once";
  EXPECT_TRUE(folder->Item(0).IsNil());
  EXPECT_TRUE(folder->Item(4).IsNil());
  EXPECT_EQ(GetFolderItem("DISC:list:")->Count(), 4) << "a new item lists anew";
}

TEST_F(FilesTest, ItemWalksTenThousandEntriesQuickly) {
  fs::path big = sandbox.MakeFolder("Volumes/DISC/big");
  for (int i = 0; i < 10000; ++i) std::ofstream(big / ("f" + std::to_string(i)));
  auto start = std::chrono::steady_clock::now();
  Ref<FolderItem> folder = GetFolderItem("DISC:big:");
  size_t total = 0;
  // Fifteen walks over 10000 entries make 150000 Item calls, with Count asked again at every step.
  // Reading the folder anew, or stepping through it from the start, for each call would not fit in
  // the time limit.
  for (int walk = 0; walk < 15; ++walk)
    for (int k = 1; k <= folder->Count(); ++k) total += folder->Item(k)->Name().size();
  EXPECT_GT(total, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

TEST_F(FilesTest, CopyIntoAFolderAndOntoAnExistingFile) {
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(SpecialFolder::Temporary());
  // The outcome of a copy is recorded on the source item, not on the destination.
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Contents(SpecialFolder::Temporary()->NativePath() / "Font-Light"), "glyphs");

  // The old text is longer than the six bytes of "glyphs", so a copy that wrote over it without
  // cutting it off would leave a tail.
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
  // The disc's file is FONT-LIGHT, but the copy is named as the source's path spelled it.
  EXPECT_EQ(Names(SpecialFolder::Temporary()->NativePath()), std::vector<std::string>{"Font-Light"});

  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  // On a case-sensitive file system both spellings could exist together, so a single name shows
  // that the old variant is gone.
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
  // Only the link's target is checked here: it must gain no file. A real folder at the destination
  // is treated differently and receives the copy inside it.
  EXPECT_EQ(Names(victim.parent_path()), std::vector<std::string>{"important"});
}

TEST_F(FilesTest, FailedCopiesLeaveNothingBehind) {
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  fs::path fonts = sandbox.Root() / "Library/Fonts";

  // The destination's folder went away after its item was made.
  Ref<FolderItem> gone = GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf");
  // fs::remove deletes a folder only while it is empty, so this step must come before anything is
  // installed there.
  fs::remove(fonts);
  source->CopyFileTo(gone);
  EXPECT_EQ(source->LastErrorCode(), kFileNoFolder);
  fs::create_directory(fonts);

  // A write that fails part way: the file size limit stands in for a full disk.
  std::string big(300 * 1024, 'x');
  sandbox.WriteFile("Volumes/DISC/fonts/vol3/Big", big);
  // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
  // EFBIG. The limit covers the whole process, so the 300 KiB source has to be written before it
  // is lowered to 64 KiB.
  auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 64 * 1024;
  setrlimit(RLIMIT_FSIZE, &small);
  Ref<FolderItem> bigSource = GetFolderItem("DISC:fonts:vol3:Big");
  bigSource->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Big.otf"));
  // Only the soft limit was lowered, so it can be raised again without privileges.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old);
  EXPECT_EQ(bigSource->LastErrorCode(), kFileDiskFull);
  // Names includes files that begin with a dot, so a forgotten part file would show up here.
  EXPECT_TRUE(Names(fonts).empty());

  // A source that is not there.
  Ref<FolderItem> missing = GetFolderItem("DISC:fonts:vol3:Gone");
  missing->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:"));
  EXPECT_EQ(missing->LastErrorCode(), kFileNotFound);
  EXPECT_TRUE(Names(fonts).empty());

  // A nil destination throws instead of setting an error code.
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
  // Must exist before the copy starts: CopyFileTo blocks this test until it is done, and the
  // change has to happen from within it, once a file is being written into the temporary folder.
  ft::OnceWhen change([&] { return test_support::WritingInto(temp); }, [&] {
    changed = true;
    // Growing adds four bytes after the original end, so every byte up to the old length still
    // reads correctly and only the length gives the change away. Shrinking cuts 128 MiB to 1 MiB,
    // so the data runs out early.
    if (grows) std::ofstream(file, std::ios::app) << "more";
    else fs::resize_file(file, 1 << 20);
  });
  source->CopyFileTo(SpecialFolder::Temporary());
  ASSERT_TRUE(changed) << "the copy was over before the source changed";
  EXPECT_EQ(source->LastErrorCode(), kFileIOError);
  // Allows up to two seconds for the unfinished copy to disappear and its writing to stop, rather
  // than requiring both at the moment CopyFileTo returns.
  EXPECT_TRUE(ft::WaitUntil([&] { return Names(temp).empty() && !test_support::WritingInto(temp); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(Files, ChangingSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Grows" : "Shrinks"; });

// What a killed run left is removed by the next one, what a live run holds is
// not: part files beside a copy's target, and temporary folders of runs.
TEST_F(FilesTest, LeftoversOfGoneRunsAreRemovedAndThoseOfLiveOnesStay) {
  fs::path fonts = sandbox.Root() / "Library/Fonts";
  fs::path elsewhere = sandbox.WriteFile("elsewhere/keep", "keep me");
  sandbox.WriteFile("Library/Fonts/.Gone.otf.abcdefghij.part", "part of a font");
  fs::path live = sandbox.WriteFile("Library/Fonts/.Live.otf.0123456789.part", "being written");
  // Begins with a dot and ends in .part like the two above, but lacks their ten characters between
  // the target's name and the ending, so it must stay.
  sandbox.WriteFile("Library/Fonts/.notes.part", "not a part file's name");
  fs::path liveTemp = sandbox.MakeFolder("tmp/otf-installer-Live01");
  fs::path goneTemp = sandbox.MakeFolder("tmp/otf-installer-Gone01");
  sandbox.WriteFile("tmp/otf-installer-Gone01/Font-Light", "a whole font");
  fs::create_directory_symlink(elsewhere.parent_path(), goneTemp / "link");
  // A live run holds its files locked.
  int liveFd = ::open(live.c_str(), O_RDONLY);
  // A flock belongs to the open file description, not to the process, so these locks also conflict
  // with the code under test when it opens the same files in this process. fcntl record locks
  // would not.
  int liveTempFd = ::open(liveTemp.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);
  ASSERT_EQ(::flock(liveTempFd, LOCK_EX), 0);

  // The leftovers and locks must be in place before this call and the copy below, because the
  // clean-up happens in the course of them. The part file that has to go belongs to Gone.otf, not
  // to the font being copied.
  Ref<FolderItem> temp = SpecialFolder::Temporary();
  GetFolderItem("DISC:fonts:vol3:Font-Light")->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));

  EXPECT_EQ(Names(fonts), (std::vector<std::string>{".Live.otf.0123456789.part", ".notes.part", "Font-Light.otf"}));
  // This run's own folder has a name known only at run time, so the expected list is built from it
  // and sorted to match Names.
  std::vector<std::string> temporaries{"otf-installer-Live01", temp->NativePath().filename().string()};
  std::sort(temporaries.begin(), temporaries.end());
  EXPECT_EQ(Names(sandbox.Root() / "tmp"), temporaries);
  EXPECT_EQ(Contents(elsewhere), "keep me") << "a link in a removed folder is not followed";
  ::close(liveFd);
  ::close(liveTempFd);
}

TEST_F(FilesTest, CopyOntoAFolderGoesInsideIt) {
  sandbox.WriteFile("Library/Fonts/Font-Light.otf/inside", "x");
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  // The copy inside the folder takes the source's name, Font-Light, without the .otf of the path
  // that was asked for.
  EXPECT_EQ(Names(sandbox.Root() / "Library/Fonts/Font-Light.otf"), (std::vector<std::string>{"Font-Light", "inside"}));
}

TEST_F(FilesTest, DeleteRemovesAFile) {
  fs::path p = sandbox.WriteFile("Library/Fonts/x.otf", "x");
  Ref<FolderItem> item = GetFolderItem("Macintosh HD:Library:Fonts:x.otf");
  item->Delete();
  EXPECT_EQ(item->LastErrorCode(), 0);
  EXPECT_FALSE(fs::exists(p));
  // The item stays usable after the delete and reports the disc as it now is.
  EXPECT_FALSE(item->Exists());
}

TEST_F(FilesTest, PicturesOpenOrGiveNil) {
  sandbox.WriteFile("Volumes/DISC/not-a-picture.gif", "GIF? no");
  EXPECT_TRUE(GetFolderItem("DISC:not-a-picture.gif")->OpenAsPicture().IsNil());
  // A missing last part still gives an item, so the call is valid and it is the picture that is
  // nil.
  EXPECT_TRUE(GetFolderItem("DISC:missing.jpg")->OpenAsPicture().IsNil());
}

}  // namespace
