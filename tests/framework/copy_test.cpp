// File copies on a throw-away startup volume.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "framework/Copy.h"
#include "framework/Testing.h"
#include "tests/framework/files_fixture.h"
#include "tests/framework/shims/file_system_faults.h"
#include "tests/support/helpers.h"

namespace fs = std::filesystem;
namespace ft = fw::testing;
namespace faults = file_system_faults;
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
// a read error, and nothing is left of the copy. The change comes just before
// the first chunk is copied, however fast the copy is.
class ChangingSourceTest : public FilesTest, public ::testing::WithParamInterface<bool> {
 protected:
  void TearDown() override {
    faults::BeforeNextCopy(nullptr);
    FilesTest::TearDown();
  }
};

TEST_P(ChangingSourceTest, IsAReadError) {
  const bool grows = GetParam();
  fs::path file = sandbox.WriteFile("Volumes/DISC/fonts/vol3/Big", "OTTO");
  fs::resize_file(file, 3 << 20);
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Big");
  const fs::path temp = SpecialFolder::Temporary()->NativePath();
  bool changed = false;
  faults::BeforeNextCopy([&] {
    changed = true;
    if (grows) std::ofstream(file, std::ios::app) << "more";
    else fs::resize_file(file, 4);
  });
  source->CopyFileTo(SpecialFolder::Temporary());
  ASSERT_TRUE(changed);
  EXPECT_EQ(source->LastErrorCode(), kFileIOError);
  EXPECT_TRUE(Names(temp).empty());
  EXPECT_FALSE(test_support::WritingInto(temp));
}

INSTANTIATE_TEST_SUITE_P(Files, ChangingSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Grows" : "Shrinks"; });

// ---------------------------------------------------------------------------
// File systems and sandboxes that refuse what the copy would rather use, and
// calls that fail on one side of the copy: the copy is made another way, or it
// fails with the code of the side that failed and leaves nothing behind.

struct FaultCase {
  const char* label;
  faults::Faults faults;
  bool overAnOlderFont;  // an older Font-Light.otf stands in the fonts folder
  int32_t code;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class FaultyFileSystemTest : public FilesTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void TearDown() override {
    faults::Set({});
    FilesTest::TearDown();
  }
};

TEST_P(FaultyFileSystemTest, CopiesAnotherWayOrBlamesTheSideThatFailed) {
  const FaultCase& c = GetParam();
  const fs::path fonts = sandbox.Root() / "Library/Fonts";
  if (c.overAnOlderFont) sandbox.WriteFile("Library/Fonts/Font-Light.otf", "an older version");
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");

  faults::Set(c.faults);
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  faults::Set({});

  EXPECT_EQ(source->LastErrorCode(), c.code);
  EXPECT_EQ(Names(fonts), std::vector<std::string>(c.code == 0 || c.overAnOlderFont ? 1 : 0, "Font-Light.otf"))
      << "nothing left beside the font";
  if (c.code == 0) {
    EXPECT_EQ(Contents(fonts / "Font-Light.otf"), "glyphs");
  } else if (c.overAnOlderFont) {
    EXPECT_EQ(Contents(fonts / "Font-Light.otf"), "an older version");
  }
}

faults::Faults Locks(int err) {
  faults::Faults f;
  f.locks = err;
  f.unnamedFiles = EOPNOTSUPP;
  return f;
}
faults::Faults NoProc() {
  faults::Faults f;
  f.noProc = true;
  return f;
}
faults::Faults Flushes(int err) {
  faults::Faults f;
  f.flushes = err;
  return f;
}
faults::Faults SourceReads(int err) {
  faults::Faults f;
  f.sourceReads = err;
  return f;
}
faults::Faults DestinationWrites(int err) {
  faults::Faults f;
  f.destinationWrites = err;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FaultyFileSystemTest,
    ::testing::Values(
        // NFS without its lock daemon, which offers no unnamed files either.
        FaultCase{"NoLocksAndNoUnnamedFiles", Locks(ENOLCK), false, kFileNoError},
        FaultCase{"LocksNotOffered", Locks(EOPNOTSUPP), true, kFileNoError},
        // No /proc, and no privilege to link a descriptor: the unnamed copy cannot take a name.
        FaultCase{"NoProc", NoProc(), false, kFileNoError},
        FaultCase{"NoProcOverAnOlderFont", NoProc(), true, kFileNoError},
        // The data does not reach the disk: the copy never takes the name.
        FaultCase{"FlushFails", Flushes(EIO), false, kFileWriteFailed},
        FaultCase{"FlushFailsOverAnOlderFont", Flushes(EIO), true, kFileWriteFailed},
        FaultCase{"FlushFindsTheQuotaFull", Flushes(EDQUOT), false, kFileDiskFull},
        // A read of the disc fails: the disc's fault, whatever the error.
        FaultCase{"DiscRefusesTheRead", SourceReads(EACCES), false, kFileIOError},
        FaultCase{"DiscReadFails", SourceReads(EIO), false, kFileIOError},
        // A write into the fonts folder fails: the folder's fault.
        FaultCase{"FontsFolderWriteFails", DestinationWrites(EIO), false, kFileWriteFailed},
        FaultCase{"FontsFolderRefusesTheWrite", DestinationWrites(EACCES), true, kFileAccessDenied}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// A disc file reached through links: one that stays on the volume is followed,
// one that leaves it, or goes round, is refused; the same whether the kernel
// resolves the path beneath the volume (openat2) or, where it lacks openat2 or
// a sandbox refuses it, the copy walks it itself.

enum class Via { Kernel, NoOpenat2, Openat2Refused };

struct LinkCase {
  const char* label;
  const char* file;    // the disc file's link, beside vol3's fonts; empty: the folder link below
  const char* folder;  // when not empty, fonts is this link instead
  int32_t code;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.label; }

class DiscLinkTest : public FilesTest, public ::testing::WithParamInterface<std::tuple<LinkCase, Via>> {
 protected:
  void TearDown() override {
    faults::Set({});
    FilesTest::TearDown();
  }
};

TEST_P(DiscLinkTest, IsFollowedOnlyBeneathTheVolume) {
  const auto& [c, via] = GetParam();
  const fs::path volume = sandbox.Root() / "Volumes/DISC";
  sandbox.WriteFile("Volumes/DISC/store/vol3/Font-Light", "glyphs on the volume");
  sandbox.WriteFile("elsewhere/vol3/Font-Light", "not on the volume");
  if (*c.folder) {
    fs::remove_all(volume / "fonts");
    fs::create_directory_symlink(c.folder, volume / "fonts");
  } else {
    fs::remove(volume / "fonts/vol3/Font-Light");
    fs::create_symlink(c.file, volume / "fonts/vol3/Font-Light");
  }
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");

  faults::Faults f;
  f.openat2 = via == Via::NoOpenat2 ? ENOSYS : via == Via::Openat2Refused ? EPERM : 0;
  faults::Set(f);
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  faults::Set({});

  EXPECT_EQ(source->LastErrorCode(), c.code);
  const fs::path copy = sandbox.Root() / "Library/Fonts/Font-Light.otf";
  if (c.code == kFileNoError) {
    EXPECT_EQ(Contents(copy), "glyphs on the volume");
  } else {
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DiscLinkTest,
    ::testing::Combine(
        ::testing::Values(LinkCase{"OnTheVolume", "../../store/vol3/Font-Light", "", kFileNoError},
                          LinkCase{"ThroughAFolderOnTheVolume", "", "store", kFileNoError},
                          LinkCase{"ToNothing", "Font-Regular", "", kFileNotFound},
                          LinkCase{"AbsoluteOffTheVolume", "/etc/passwd", "", kFileOffVolume},
                          LinkCase{"ClimbingOffTheVolume", "../../../../elsewhere/vol3/Font-Light", "", kFileOffVolume},
                          LinkCase{"FolderClimbingOffTheVolume", "", "../../elsewhere", kFileOffVolume},
                          LinkCase{"ToItself", "Font-Light", "", kFileOffVolume},
                          LinkCase{"ToAFolder", "../", "", kFileNotAFile}),
        ::testing::Values(Via::Kernel, Via::NoOpenat2, Via::Openat2Refused)),
    [](const ::testing::TestParamInfo<std::tuple<LinkCase, Via>>& info) {
      const Via via = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).label) +
             (via == Via::Kernel ? "" : via == Via::NoOpenat2 ? "_NoOpenat2" : "_Openat2Refused");
    });

// ---------------------------------------------------------------------------
// A copy into the fonts folder is on the disk before it is there by name, and
// its name before the copy returns success; a copy into the temporary folder
// waits for no disk.

class DurableCopyTest : public FilesTest {
 protected:
  void TearDown() override {
    faults::StopTrace();
    FilesTest::TearDown();
  }
};

TEST_F(DurableCopyTest, EachFontIsFlushedBeforeItTakesItsNameAndItsNameBeforeSuccess) {
  sandbox.WriteFile("Library/Fonts/Font-Bold.otf", "an older version");
  const fs::path fonts = fs::canonical(sandbox.Root() / "Library/Fonts");
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  for (const std::string name : {"Font-Light.otf", "Font-Bold.otf"}) {
    SCOPED_TRACE(name);
    faults::StartTrace();
    source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:" + name));
    const std::vector<faults::Event> trace = faults::StopTrace();  // all that came before success
    ASSERT_EQ(source->LastErrorCode(), 0);
    ptrdiff_t data = -1, named = -1, folder = -1;
    for (ptrdiff_t i = 0; i < static_cast<ptrdiff_t>(trace.size()); ++i) {
      const faults::Event& e = trace[static_cast<size_t>(i)];
      if (e.kind == faults::Event::kDataFlush && fs::path(e.path).parent_path() == fonts) data = i;
      if (e.kind == faults::Event::kName && e.path == (fonts / name).string()) named = i;
      if (e.kind == faults::Event::kFolderFlush && e.path == fonts.string()) folder = i;
    }
    EXPECT_GE(data, 0) << "the data was never flushed";
    EXPECT_LT(data, named) << "the font took its name before its data was on the disk";
    EXPECT_LT(named, folder) << "the fonts folder was not flushed after the font took its name";
  }
}

TEST_F(DurableCopyTest, ACopyIntoTheTemporaryFolderWaitsForNoDisk) {
  fw::detail::CopyOrder order;
  order.sourceVolume = sandbox.Root() / "Volumes/DISC";
  order.source = {"fonts", "vol3", "Font-Light"};
  order.folder = SpecialFolder::Temporary()->NativePath();
  order.targetName = "Font-Light";
  order.durable = false;
  faults::StartTrace();
  EXPECT_EQ(fw::detail::CopyFile(order), 0);
  for (const faults::Event& e : faults::StopTrace()) EXPECT_EQ(e.kind, faults::Event::kName) << e.path;
  EXPECT_EQ(Contents(order.folder / "Font-Light"), "glyphs");
}

// ---------------------------------------------------------------------------
// A fonts folder on a file system that tells no sizes (statfs all zeros, as
// some FUSE file systems answer) takes copies: it is not taken for a full one.

// A sizeless_fs mounted over a folder, for as long as it lives.
class SizelessMount {
 public:
  SizelessMount(const fs::path& backing, const fs::path& folder) : folder_(folder) {
#ifdef SIZELESS_FS
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(SIZELESS_FS, SIZELESS_FS, backing.c_str(), folder.c_str(), "-f", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    struct stat parent {}, mounted {};
    ::stat(folder.parent_path().c_str(), &parent);
    mounted_ = ft::WaitUntil([&] { return ::stat(folder.c_str(), &mounted) == 0 && mounted.st_dev != parent.st_dev; }, 5s);
#else
    (void)backing;
#endif
  }
  ~SizelessMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

TEST_F(FilesTest, AFolderThatTellsNoSizesTakesCopies) {
  const fs::path backing = sandbox.MakeFolder("fonts-backing");
  const fs::path fonts = sandbox.Root() / "Library/Fonts";
  SizelessMount mount(backing, fonts);
  if (!mount.Mounted()) GTEST_SKIP() << "no FUSE here, or sizeless_fs is not built";
  struct statvfs room {};
  ASSERT_EQ(::statvfs(fonts.c_str(), &room), 0);
  ASSERT_EQ(room.f_blocks, 0u);

  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Names(fonts), std::vector<std::string>{"Font-Light.otf"});
  EXPECT_EQ(Contents(backing / "Font-Light.otf"), "glyphs");
}

TEST_F(FilesTest, CopyOntoAFolderGoesInsideIt) {
  sandbox.WriteFile("Library/Fonts/Font-Light.otf/inside", "x");
  Ref<FolderItem> source = GetFolderItem("DISC:fonts:vol3:Font-Light");
  source->CopyFileTo(GetFolderItem("Macintosh HD:Library:Fonts:Font-Light.otf"));
  EXPECT_EQ(source->LastErrorCode(), 0);
  EXPECT_EQ(Names(sandbox.Root() / "Library/Fonts/Font-Light.otf"), (std::vector<std::string>{"Font-Light", "inside"}));
}

}  // namespace
