// The selection and install screens over a fonts folder that holds what a
// real one may: names that are not UTF-8, names as long as the file system
// allows, folders that cannot be read, broken fonts under another case of a
// font's name. The screens must list and install the catalogue as usual.

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_fixture.h"
#include "framework/Worker.h"

namespace {

using namespace faults;

// While it lives, this thread and the worker that does its file-system calls
// reach files as an ordinary user would, so that a folder of mode 000 is
// unreadable even when the tests run as root. Calls made one after another
// are all served by that one worker.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() { Become(65534); }
  ~AsOrdinaryUser() { Become(0); }

 private:
  static void Become(unsigned id) {
    if (::geteuid() != 0) return;
    const auto become = [id] {
      ::setfsgid(id);
      ::setfsuid(id);
    };
    become();
    fw::detail::OffThread(become);
  }

 public:
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
};

class OddFontsFolderTest : public FaultFixture {
 protected:
  void TearDown() override {
    for (const fs::path& p : locked_) ::chmod(p.c_str(), 0755);
    FaultFixture::TearDown();
  }

  void File(const std::string& name) { sandbox_.WriteFile(fs::path("Library/Fonts") / name, "x"); }

  void LockedFolder(const std::string& name) {
    const fs::path p = sandbox_.MakeFolder(fs::path("Library/Fonts") / name);
    sandbox_.WriteFile(fs::path("Library/Fonts") / name / "inside.otf", "x");
    ::chmod(p.c_str(), 0);
    locked_.push_back(p);
  }

  static bool Readable(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }

  std::vector<fs::path> locked_;
};

TEST_F(OddFontsFolderTest, OpensAndListsTheCatalogue) {
  MountVolume3();
  File("TovrekStd-Light.otf");
  // Not UTF-8: stray continuation bytes, a cut sequence, an overlong form, Latin-1.
  File("\xff\xfe.otf");
  File("TovrekStd-Medium\xff.otf");
  File("TovrekStd-Bold.otf\x80");
  File("\xe3\x81.otf");
  File("Vastel\xc0\xafStd-Light.otf");
  File("Tovrek\xe9Std-Extra.otf");
  // 255 bytes, the longest name a file may have: ASCII, Japanese, and one
  // that begins like a font's name.
  File(std::string(251, 'a') + ".otf");
  std::string japanese;
  for (int i = 0; i < 85; ++i) japanese += "\xe3\x81\x82";
  File(japanese);
  File("TovrekStd-Ultra.otf" + std::string(255 - 19, 'x'));
  // Folders that cannot be read; the second bears a font's installed name, and
  // a folder is no font: that font is still to install.
  LockedFolder("Locked");
  LockedFolder("VastelStd-Ultra.otf");
  // The program's folders must stay reachable for the ordinary user.
  for (const fs::path& p : {sandbox_.Root(), sandbox_.Root() / "Library", Fonts()})
    ::chmod(p.c_str(), 0755);

  {
    AsOrdinaryUser user;
    ASSERT_FALSE(Readable(Fonts() / "Locked")) << "the folder is not locked for this test";
    Font_Select_Start();
  }

  auto& show = Mac_Font_Show_Screen();
  EXPECT_TRUE(show.Visible());
  EXPECT_EQ(Rows(*show.Listbox2()), std::vector<std::string>{kNames[0]});
  EXPECT_EQ(Rows(*show.Listbox1()), std::vector<std::string>(kNames.begin() + 1, kNames.end()));
  EXPECT_FALSE(show.PushButton1()->Enabled());
  EXPECT_TRUE(sandbox_.Messages().empty());
  EXPECT_EQ(fw::testing::PendingException(), nullptr);

  // The fonts still to install are chosen as usual.
  fw::testing::ClickRow(*show.Listbox1(), 0);
  EXPECT_TRUE(show.PushButton1()->Enabled());
  EXPECT_EQ(FONT_Name_Set::OTF_SelectFileName(0), kFiles[1]);
}

// A broken font under another case of a chosen font's name: the selection
// screen offers the font, and the install replaces the broken one and goes on
// to the fonts after it.
enum class Broken { Empty, DanglingLink };

class BrokenVariantTest : public FaultFixture, public ::testing::WithParamInterface<Broken> {};

TEST_P(BrokenVariantTest, IsReplacedAndTheRunGoesOn) {
  MountVolume3();
  const fs::path variant = Fonts() / "TOVREKSTD-LIGHT.OTF";
  if (GetParam() == Broken::Empty) sandbox_.WriteFile(fs::relative(variant, sandbox_.Root()), "");
  else fs::create_symlink("nowhere.otf", variant);

  auto& install = OpenInstall({0, 1, 2});
  EXPECT_EQ(Rows(*install.Listbox1()), (std::vector<std::string>{kNames[0], kNames[1], kNames[2]}));
  fw::testing::Click(*install.PushButton2());

  EXPECT_EQ(install.Label1()->Text(), kDone);
  EXPECT_EQ(Names(Fonts()), Otf({kFiles[0], kFiles[1], kFiles[2]}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Whole(kFiles[i], Fonts())) << kFiles[i];
  EXPECT_TRUE(sandbox_.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, BrokenVariantTest, ::testing::Values(Broken::Empty, Broken::DanglingLink),
                         [](const ::testing::TestParamInfo<Broken>& info) {
                           return info.param == Broken::Empty ? "Empty" : "DanglingLink";
                         });

}  // namespace
