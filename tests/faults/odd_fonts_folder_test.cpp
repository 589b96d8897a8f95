// The selection screen over a fonts folder that holds what a real one may:
// names that are not UTF-8, names as long as the file system allows, folders
// that cannot be read. The screen must open and sort the catalogue as usual.

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fault_fixture.h"

namespace {

using namespace faults;

// While it lives, this thread reaches files as an ordinary user would, so that
// a folder of mode 000 is unreadable even when the tests run as root.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (::geteuid() == 0) {
      ::setfsgid(65534);
      ::setfsuid(65534);
    }
  }
  ~AsOrdinaryUser() {
    if (::geteuid() == 0) {
      ::setfsuid(0);
      ::setfsgid(0);
    }
  }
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

}  // namespace
