// The install run when the machine lets it down half way: the disc goes, the
// fonts folder fills up, a symbolic link waits under a font's name. Each run
// must end with what it did stated truly, and leave no half-written file.

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <ostream>
#include <sstream>

#include <QApplication>
#include <QEvent>

#include "fault_fixture.h"

namespace {

using namespace faults;

// ---------------------------------------------------------------------------
// The disc leaves the drive between two fonts.

enum class When {
  WhilePlacingFirst,  // the first font read whole, its copy into the fonts folder under way
  AfterFirst,         // the first font placed and counted
};

struct DiscGoneCase {
  const char* label;
  When when;
  bool ejected;  // the whole volume goes, not just its font folder
};

void PrintTo(const DiscGoneCase& c, std::ostream* os) { *os << c.label; }

class DiscGoneTest : public FaultFixture, public ::testing::WithParamInterface<DiscGoneCase> {};

TEST_P(DiscGoneTest, TheFirstFontStaysAndTheSecondIsReportedMissing) {
  const DiscGoneCase& c = GetParam();
  // A large first font makes its copy into the fonts folder take many yields.
  MountVolume3(4096, c.when == When::WhilePlacingFirst ? std::vector<std::string>{kFiles[0]}
                                                        : std::vector<std::string>{});
  const std::string first = Contents(Disc() / kFiles[0]);
  auto& screen = OpenInstall({0, 2});
  const fs::path temporary = Temporary();
  bool gone = false;
  const auto eject = [&] {
    gone = true;
    fs::remove_all(c.ejected ? Volume() : Disc());
  };
  std::unique_ptr<fw::testing::OnceWhen> timer;
  if (c.when == When::WhilePlacingFirst) {
    timer = std::make_unique<fw::testing::OnceWhen>([&] { return fs::exists(temporary / kFiles[0]); }, eject);
  } else {
    // The yield after the first font is counted comes before the second font's disc is looked at.
    fw::testing::SetYieldInterval(std::chrono::milliseconds(0));
    timer = std::make_unique<fw::testing::OnceWhen>([] { return Target_Folder::g_install; }, eject);
  }

  fw::testing::Click(*screen.PushButton2());

  ASSERT_TRUE(gone);
  EXPECT_EQ(sandbox_.Messages(), std::vector<std::string>{kDiscMissing});
  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0]}));
  EXPECT_TRUE(Contents(Fonts() / (kFiles[0] + ".otf")) == first) << "the first font is not whole";
  EXPECT_TRUE(Names(temporary).empty());
  EXPECT_TRUE(Target_Folder::g_install);
  EXPECT_EQ(screen.Label1()->Text(), kStarting);
  EXPECT_EQ(screen.PushButton1()->Caption(), "キャンセル");
  EXPECT_FALSE(screen.PushButton2()->Enabled());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);

  // Back on a fresh selection screen only the font really placed counts as installed.
  fw::testing::Click(*screen.PushButton1());
  auto& show = Mac_Font_Show_Screen();
  EXPECT_EQ(Rows(*show.Listbox2()), std::vector<std::string>{kNames[0]});
  EXPECT_EQ(Rows(*show.Listbox1()), std::vector<std::string>(kNames.begin() + 1, kNames.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DiscGoneTest,
    ::testing::Values(DiscGoneCase{"FontFolderRemovedWhilePlacingFirst", When::WhilePlacingFirst, false},
                      DiscGoneCase{"EjectedWhilePlacingFirst", When::WhilePlacingFirst, true},
                      DiscGoneCase{"FontFolderRemovedAfterFirst", When::AfterFirst, false},
                      DiscGoneCase{"EjectedAfterFirst", When::AfterFirst, true}),
    [](const ::testing::TestParamInfo<DiscGoneCase>& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// No room for the second font: in the temporary folder or in the fonts folder,
// found before a byte of it is written (a small file system), or only by the
// write that fails (a file-size limit).

enum class Full { TemporaryFolderSmall, FontsFolderSmall, FileSizeLimit };

void PrintTo(Full f, std::ostream* os) {
  *os << (f == Full::TemporaryFolderSmall ? "TemporaryFolderSmall"
          : f == Full::FontsFolderSmall   ? "FontsFolderSmall"
                                          : "FileSizeLimit");
}

class FontsFolderFullTest : public FaultFixture, public ::testing::WithParamInterface<Full> {
 protected:
  // Room for the first font and the margin every copy keeps free, not for the second.
  static constexpr std::uintmax_t kRoom = 4u << 20;

  void TearDown() override {
    if (!mounted_.empty()) ::umount2(mounted_.c_str(), MNT_DETACH);
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
      std::signal(SIGXFSZ, savedSignal_);
    }
    FaultFixture::TearDown();
  }

  // A tmpfs of kRoom bytes over the folder, in a mount namespace of this
  // test's own so that nothing outlives the process. False where the machine
  // does not allow it (no CAP_SYS_ADMIN).
  bool MountSmallFilesystem(const fs::path& folder) {
    fs::create_directories(folder);
    if (::unshare(CLONE_NEWNS) != 0) return Refused("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Refused("mount --make-rprivate");
    const std::string options = "size=" + std::to_string(kRoom) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) return Refused("mount tmpfs");
    mounted_ = folder;
    return true;
  }

  static bool Refused(const char* what) {
    std::cout << "[   NOTE   ] " << what << ": " << std::strerror(errno)
              << "; the machine does not let this test mount a small file system" << std::endl;
    return false;
  }

  // From now on no file of this process may grow beyond kRoom bytes: writes
  // past it fail with EFBIG instead of raising SIGXFSZ.
  void LimitFileSize() {
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    limited_ = true;
    rlimit small = savedLimit_;
    small.rlim_cur = kRoom;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }

  static std::uintmax_t Used(const fs::path& folder) {
    struct statvfs s {};
    ::statvfs(folder.c_str(), &s);
    return static_cast<std::uintmax_t>(s.f_blocks - s.f_bfree) * s.f_frsize;
  }

  fs::path mounted_;
  bool limited_ = false;
  rlimit savedLimit_{};
  void (*savedSignal_)(int) = SIG_DFL;
};

TEST_P(FontsFolderFullTest, TheSecondFontFailsAndLeavesNothingBehind) {
  // The first font fits; the second is far larger than the room left.
  MountVolume3(300u << 10, {kFiles[2]});
  // The temporary folder is made inside tmp/ on first use, after this.
  const fs::path small = GetParam() == Full::TemporaryFolderSmall ? sandbox_.Root() / "tmp"
                         : GetParam() == Full::FontsFolderSmall   ? Fonts()
                                                                  : fs::path();
  if (!small.empty() && !MountSmallFilesystem(small)) GTEST_SKIP() << "no small file system to fill";
  auto& screen = OpenInstall({0, 2});
  const fs::path temporary = Temporary();
  // The limit comes once the second font's temporary copy stands whole, so
  // that only its copy into the fonts folder meets it.
  std::unique_ptr<fw::testing::OnceWhen> timer;
  if (small.empty()) timer = std::make_unique<fw::testing::OnceWhen>([&] { return fs::exists(temporary / kFiles[2]); }, [&] { LimitFileSize(); });

  fw::testing::Click(*screen.PushButton2());

  ASSERT_TRUE(!small.empty() || limited_);
  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0]}));
  EXPECT_TRUE(Whole(kFiles[0], Fonts()));
  if (!small.empty()) {
    EXPECT_LT(Used(small), (300u << 10) + (64u << 10)) << "the second font was written, or space is held by a lost copy";
  }
  EXPECT_TRUE(Names(temporary).empty());
  EXPECT_EQ(screen.Label1()->Text(), kCannot);
  EXPECT_EQ(screen.Label1()->TextColor(), RGB(200, 0, 0));
  EXPECT_EQ(screen.PushButton1()->Caption(), "キャンセル");
  EXPECT_TRUE(sandbox_.Messages().empty());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);

  fw::testing::Click(*screen.PushButton1());
  auto& show = Mac_Font_Show_Screen();
  EXPECT_EQ(Rows(*show.Listbox2()), std::vector<std::string>{kNames[0]});
  EXPECT_EQ(Rows(*show.Listbox1()), std::vector<std::string>(kNames.begin() + 1, kNames.end()));
}

INSTANTIATE_TEST_SUITE_P(Faults, FontsFolderFullTest,
                         ::testing::Values(Full::TemporaryFolderSmall, Full::FontsFolderSmall, Full::FileSizeLimit),
                         [](const ::testing::TestParamInfo<Full>& info) {
                           std::ostringstream os;
                           PrintTo(info.param, &os);
                           return os.str();
                         });

// ---------------------------------------------------------------------------
// A disc file that is no font file on its volume: a link that leads off the
// volume (itself, or through a folder), a FIFO, a device node, an empty file.
// Nothing is read from it, the run stops with the disc message and the fonts
// folder stays as it was; a link that stays on the volume is followed.

enum class Odd { LinkOffTheVolume, LinkThroughAFolderOffTheVolume, LinkOnTheVolume, Fifo, DeviceNode, Empty };

struct OddCase {
  const char* label;
  Odd what;
};

void PrintTo(const OddCase& c, std::ostream* os) { *os << c.label; }

class OddDiscFileTest : public FaultFixture, public ::testing::WithParamInterface<OddCase> {};

TEST_P(OddDiscFileTest, IsReadOnlyWhenItIsAFileOnTheVolume) {
  MountVolume3();
  const fs::path secret = sandbox_.WriteFile("Elsewhere/secret", "not a font: nobody may read this");
  sandbox_.WriteFile("Elsewhere/fonts/vol3/TovrekStd-Medium", "not a font either");
  auto& screen = OpenInstall({1});  // TovrekStd-Medium
  const fs::path file = Disc() / kFiles[1];
  const std::vector<std::string> before = Names(Fonts());
  fs::remove(file);
  switch (GetParam().what) {
    case Odd::LinkOffTheVolume: fs::create_symlink(secret, file); break;
    case Odd::LinkThroughAFolderOffTheVolume:
      fs::remove_all(Volume() / "fonts");
      fs::create_directory_symlink(sandbox_.Root() / "Elsewhere" / "fonts", Volume() / "fonts");
      break;
    case Odd::LinkOnTheVolume:
      sandbox_.WriteFile(fs::relative(Volume() / "store" / kFiles[1], sandbox_.Root()), "OTTO the font itself");
      fs::create_symlink(fs::path("..") / ".." / "store" / kFiles[1], file);
      break;
    case Odd::Fifo: ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); break;
    case Odd::DeviceNode:
      if (::mknod(file.c_str(), S_IFCHR | 0644, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
      break;
    case Odd::Empty: sandbox_.WriteFile(fs::relative(file, sandbox_.Root()), ""); break;
  }

  fw::testing::Click(*screen.PushButton2());

  EXPECT_TRUE(Names(Temporary()).empty());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);
  if (GetParam().what == Odd::LinkOnTheVolume) {
    EXPECT_TRUE(sandbox_.Messages().empty());
    EXPECT_EQ(Contents(Fonts() / (kFiles[1] + ".otf")), "OTTO the font itself");
    EXPECT_EQ(screen.Label1()->Text(), kDone);
    return;
  }
  EXPECT_EQ(sandbox_.Messages(), std::vector<std::string>{kDiscMissing});
  EXPECT_EQ(Names(Fonts()), before);
  EXPECT_FALSE(Target_Folder::g_install);
  EXPECT_EQ(screen.Label1()->Text(), kStarting);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OddDiscFileTest,
    ::testing::Values(OddCase{"LinkOffTheVolume", Odd::LinkOffTheVolume},
                      OddCase{"LinkThroughAFolderOffTheVolume", Odd::LinkThroughAFolderOffTheVolume},
                      OddCase{"LinkOnTheVolume", Odd::LinkOnTheVolume}, OddCase{"Fifo", Odd::Fifo},
                      OddCase{"DeviceNode", Odd::DeviceNode}, OddCase{"Empty", Odd::Empty}),
    [](const ::testing::TestParamInfo<OddCase>& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// A symbolic link stands in the fonts folder under a font's installed name,
// planted after the selection screen looked at the folder.

enum class Link { ToAFile, Dangling, ToAFolder };

void PrintTo(Link l, std::ostream* os) {
  *os << (l == Link::ToAFile ? "ToAFile" : l == Link::Dangling ? "Dangling" : "ToAFolder");
}

class PlantedLinkTest : public FaultFixture, public ::testing::WithParamInterface<Link> {};

TEST_P(PlantedLinkTest, TheLinksTargetIsNeverWritten) {
  MountVolume3();
  const fs::path elsewhere = sandbox_.MakeFolder("Elsewhere");
  const fs::path victimFile = sandbox_.WriteFile("Elsewhere/victim.otf", "keep me");
  const fs::path victimFolder = sandbox_.MakeFolder("Elsewhere/folder");
  sandbox_.WriteFile("Elsewhere/folder/important", "keep me too");
  const fs::path nowhere = elsewhere / "nowhere.otf";
  const fs::path link = Fonts() / (kFiles[1] + ".otf");

  auto& screen = OpenInstall({1});
  switch (GetParam()) {
    case Link::ToAFile: fs::create_symlink(victimFile, link); break;
    case Link::Dangling: fs::create_symlink(nowhere, link); break;
    case Link::ToAFolder: fs::create_directory_symlink(victimFolder, link); break;
  }

  fw::testing::Click(*screen.PushButton2());

  EXPECT_EQ(Contents(victimFile), "keep me");
  EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere)));
  EXPECT_EQ(Names(victimFolder), std::vector<std::string>{"important"});
  EXPECT_EQ(Contents(victimFolder / "important"), "keep me too");
  EXPECT_EQ(Names(elsewhere), (std::vector<std::string>{"folder", "victim.otf"}));
  EXPECT_EQ(Names(Fonts()), Otf({kFiles[1]}));
  EXPECT_TRUE(Names(Temporary()).empty());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);

  // Either the link gave way to the whole font, or it is still there and the
  // run says it could not install.
  if (fs::is_symlink(link)) {
    EXPECT_EQ(GetParam(), Link::ToAFolder) << "a link to a file must be replaced";
    EXPECT_EQ(screen.Label1()->Text(), kCannot);
    EXPECT_EQ(screen.PushButton1()->Caption(), "キャンセル");
  } else {
    EXPECT_TRUE(Whole(kFiles[1], Fonts()));
    EXPECT_EQ(screen.Label1()->Text(), kDone);
    EXPECT_EQ(screen.PushButton1()->Caption(), "完了");
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, PlantedLinkTest,
                         ::testing::Values(Link::ToAFile, Link::Dangling, Link::ToAFolder),
                         [](const ::testing::TestParamInfo<Link>& info) {
                           std::ostringstream os;
                           PrintTo(info.param, &os);
                           return os.str();
                         });

}  // namespace
