// The machine host's volumes on a real mount table: machine_host.sh mounts,
// inside its private mount namespace, a FUSE disc image at
// /media/otf/HOLMVERA-VOL3 (folders FONTS/VOL3) and tmpfs file systems at
// /media/otf/holmvera-vol7, /media/otf/HOLMVERA_vol5, /media/otf/HOLMVERA-vol12
// and /media/other/holmvera-VOL12, each holding fonts/volN.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "framework/Testing.h"

namespace fs = std::filesystem;

namespace {

struct MachineCase {
  friend void PrintTo(const MachineCase& c, std::ostream* os) { *os << c.path; }
  const char* name;
  const char* path;
  std::optional<const char*> native;  // where the item lies, when the path resolves
};

class MachineLookupTest : public ::testing::TestWithParam<MachineCase> {
 protected:
  void SetUp() override {
    if (!std::getenv("OTF_MACHINE_LOOKUP")) GTEST_SKIP() << "run by machine_host.sh inside its mount namespace";
    SetHost(MakeDefaultHost());
  }
  void TearDown() override { SetHost(nullptr); }
};

TEST_P(MachineLookupTest, FindsMountedVolumesWhateverTheCase) {
  const MachineCase& c = GetParam();
  Ref<FolderItem> item = GetFolderItem(c.path, 0);
  if (!c.native) {
    EXPECT_TRUE(item.IsNil()) << "resolved to " << item->NativePath();
    return;
  }
  ASSERT_FALSE(item.IsNil());
  EXPECT_EQ(item->NativePath(), fs::path(*c.native));
  EXPECT_TRUE(item->Exists());
}

INSTANTIATE_TEST_SUITE_P(
    Mounts, MachineLookupTest,
    ::testing::Values(
        MachineCase{"FuseImageInCapitals", "HOLMVERA-vol3:fonts:vol3:TovrekStd-Light",
                    "/media/otf/HOLMVERA-VOL3/FONTS/VOL3/TovrekStd-Light"},
        MachineCase{"MountPointInSmallLetters", "HOLMVERA-vol7:fonts:vol7", "/media/otf/holmvera-vol7/fonts/vol7"},
        MachineCase{"ExactBeforeALaterCaseVariant", "HOLMVERA-vol12:fonts:vol12",
                    "/media/otf/HOLMVERA-vol12/fonts/vol12"},
        MachineCase{"DiffersInMoreThanCase", "HOLMVERA-vol5:fonts:vol5", std::nullopt},
        MachineCase{"NotMounted", "HOLMVERA-vol1:fonts:vol1", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
