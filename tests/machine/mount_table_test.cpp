// The machine host's look at the mount table: a volume is the first file
// system whose label or mount point's last component is its name, FUSE mounts
// among them, with names that match only ignoring case after exact ones, and
// mount points this user cannot enter passed over.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "framework/MountTable.h"

namespace fs = std::filesystem;

namespace {

// A mount table as the kernel writes /proc/self/mountinfo (blanks in paths as
// \040), its mount points in the test's folder (@). Those under @/gone are not
// made: this user cannot enter them, as root cannot enter a user's FUSE mount
// made without allow_other.
constexpr const char* kMountInfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "30 28 0:40 / @/media/ann/HOLMVERA-vol3 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1000,group_id=1000\n"
    "31 28 0:41 / @/run/media/bob/HOLMVERA-vol3 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1001,group_id=1001\n"
    "32 28 11:0 / @/mnt/cdrom ro,relatime - iso9660 /dev/sr0 ro\n"
    "33 28 0:42 / @/media/ann/holmvera-VOL9 rw - tmpfs tmpfs rw\n"
    "34 28 0:43 / @/media/ann/HOLMVERA-vol9 rw - tmpfs tmpfs rw\n"
    "35 28 0:44 / @/media/ann/With\\040Space rw - tmpfs tmpfs rw\n"
    "36 28 8:17 / @/mnt/usb rw - vfat /dev/sdb1 rw\n"
    "37 28 0:45 / @/run/media/ann/holmvera-vol12 rw - tmpfs tmpfs rw\n"
    "38 28 0:46 / @/run/media/ann/HOLMVERA-VOL12 rw - tmpfs tmpfs rw\n"
    "40 28 0:47 / @/gone/ann/HOLMVERA-vol4 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1000,group_id=1000\n"
    "41 28 0:48 / @/media/root/HOLMVERA-vol4 ro - iso9660 /dev/loop0 ro\n"
    "42 28 0:49 / @/gone/ann/HOLMVERA-vol6 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1000,group_id=1000\n"
    "43 28 0:50 / @/media/root/holmvera-VOL6 rw - tmpfs tmpfs rw\n"
    "44 28 0:51 / @/gone/ann/HOLMVERA-VOL8 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1000,group_id=1000\n"
    "45 28 0:52 / @/media/root/holmvera-vol8 rw - tmpfs tmpfs rw\n"
    "46 28 0:53 / @/gone/ann/HOLMVERA-vol10 rw,nosuid,nodev - fuse.fuseiso fuseiso rw,user_id=1000,group_id=1000\n";

// Text with every FROM in it turned into TO.
std::string Replaced(const std::string& text, std::string_view from, const std::string& to) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, from.size(), from) == 0) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

struct LookupCase {
  friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.volume; }
  const char* name;
  const char* volume;
  std::optional<const char*> mountPoint;  // inside the test's folder
};

class MountTableTest : public ::testing::TestWithParam<LookupCase> {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "otf-mounts-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    const std::string table = Replaced(kMountInfo, "@", folder_.string());
    std::ofstream(folder_ / "mountinfo") << table;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string target;
      for (int i = 0; i < 5; ++i) fields >> target;
      target = Replaced(target, "\\040", " ");
      if (target.starts_with(folder_.string()) && !target.starts_with((folder_ / "gone").string()))
        fs::create_directories(target);
    }
    // The links udev keeps, with a blank in a label written as \x20.
    fs::create_directory(folder_ / "by-label");
    fs::create_symlink("/dev/sr0", folder_ / "by-label" / "HOLMVERA-VOL7");
    fs::create_symlink("/dev/sdb1", folder_ / "by-label" / "HOLMVERA\\x20vol11");
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  static fs::path folder_;
};

// A static member that is not inline needs this one definition outside the class.
fs::path MountTableTest::folder_;

TEST_P(MountTableTest, FindsTheVolumeByLabelOrMountPoint) {
  const LookupCase& c = GetParam();
  std::optional<fs::path> found =
      fw::detail::VolumeInMountTable(c.volume, folder_ / "mountinfo", folder_ / "by-label");
  if (c.mountPoint) {
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, folder_ / *c.mountPoint);
  } else {
    EXPECT_FALSE(found.has_value()) << "found at " << found->string();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Names, MountTableTest,
    ::testing::Values(
        LookupCase{"FuseMountFirstOfTwo", "HOLMVERA-vol3", "media/ann/HOLMVERA-vol3"},
        LookupCase{"MountPointInOtherCase", "holmvera-VOL3", "media/ann/HOLMVERA-vol3"},
        LookupCase{"Label", "HOLMVERA-VOL7", "mnt/cdrom"},
        LookupCase{"LabelInOtherCase", "HOLMVERA-vol7", "mnt/cdrom"},
        LookupCase{"LabelWithABlank", "HOLMVERA vol11", "mnt/usb"},
        LookupCase{"MountPointOfALabelledDevice", "cdrom", "mnt/cdrom"},
        LookupCase{"ExactBeatsAnEarlierCaseVariant", "HOLMVERA-vol9", "media/ann/HOLMVERA-vol9"},
        LookupCase{"CaseVariantsFirstInByteOrder", "Holmvera-Vol12", "run/media/ann/HOLMVERA-VOL12"},
        LookupCase{"BlankInMountPoint", "With Space", "media/ann/With Space"},
        LookupCase{"NotEnteredPassedOverForTheNext", "HOLMVERA-vol4", "media/root/HOLMVERA-vol4"},
        LookupCase{"NotEnteredExactLeavesACaseVariant", "HOLMVERA-vol6", "media/root/holmvera-VOL6"},
        LookupCase{"NotEnteredCaseVariantLeavesTheNextInByteOrder", "Holmvera-Vol8", "media/root/holmvera-vol8"},
        LookupCase{"OnlyMountedWhereNotEntered", "HOLMVERA-vol10", std::nullopt},
        LookupCase{"NotMounted", "HOLMVERA-vol1", std::nullopt},
        LookupCase{"OnlyAPrefix", "HOLMVERA-vol", std::nullopt},
        LookupCase{"DiffersInMoreThanCase", "HOLMVERA_vol3", std::nullopt},
        LookupCase{"ParentOfAMountPoint", "ann", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Neither path exists, and the look-up must answer with an empty result instead of throwing.
TEST(MountTable, AnUnreadableTableHoldsNoVolume) {
  EXPECT_FALSE(fw::detail::VolumeInMountTable("HOLMVERA-vol3", "/nonexistent/mountinfo", "/nonexistent").has_value());
}

}  // namespace
