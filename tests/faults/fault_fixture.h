#pragma once
// What the fault tests share: a sandboxed startup volume with volume disc 3 in
// the drive, the module globals as start-up creates them, the user's way from
// the agreement to the install screen, and a look at what was left on disc.

#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/FONT_Name_Set.h"
#include "framework/Testing.h"
#include "install/Font_Select_Start.h"
#include "install/INI.h"
#include "install/Mac_Font_Install_Screen.h"
#include "install/Mac_Font_Show_Screen.h"
#include "install/Target_Folder.h"
#include "system/OS_Check.h"
#include "tests/support/helpers.h"
#include "tests/support/module_globals.h"

namespace faults {

namespace fs = std::filesystem;
using test_support::Contents;
using test_support::Names;
using test_support::Otf;
using test_support::Rows;

// Volume 3's catalogue, in order: file names and display names.
inline const std::vector<std::string> kFiles = {
    "TovrekStd-Light", "TovrekStd-Medium", "TovrekStd-Bold", "TovrekStd-Extra", "TovrekStd-Ultra",
    "VastelStd-Light", "VastelStd-Medium", "VastelStd-Bold", "VastelStd-Extra", "VastelStd-Ultra"};
inline const std::vector<std::string> kNames = {
    "トブレク Std L", "トブレク Std M", "トブレク Std B", "トブレク Std E", "トブレク Std U",
    "バステル Std L", "バステル Std M", "バステル Std B", "バステル Std E", "バステル Std U"};

inline const char* const kStarting = "インストールを開始します。";
inline const char* const kDone = "フォントのインストールが正常終了いたしました。";
inline const char* const kCannot = "フォントのインストールができません。";
inline const char* const kDiscMissing = "インストーラCDが\r正しくセットされていません。";

class FaultFixture : public test_support::FontsFixture {
 protected:
  fs::path Volume() const { return sandbox_.Root() / "Volumes" / "HOLMVERA-vol3"; }
  fs::path Disc() const { return Volume() / "fonts" / "vol3"; }
  fs::path Fonts() const { return sandbox_.Root() / "Library" / "Fonts"; }
  static fs::path Temporary() { return SpecialFolder::Temporary()->NativePath(); }

  // Puts volume disc 3 in the drive. Each font file starts with its own name
  // and is padded to `size` bytes, or to `large` bytes for the fonts named in
  // `big` (sparse, so that a copy of it takes many passes of the event loop).
  void MountVolume3(std::uintmax_t size = 4096, const std::vector<std::string>& big = {},
                    std::uintmax_t large = 64u << 20) {
    fs::create_directories(Disc());
    for (const auto& f : kFiles) {
      sandbox_.WriteFile(fs::relative(Disc() / f, sandbox_.Root()), "OTTO " + f + "\n");
      const bool isBig = std::find(big.begin(), big.end(), f) != big.end();
      fs::resize_file(Disc() / f, isBig ? large : size);
    }
  }

  // The user accepts the agreement, clicks the given rows of the upper list
  // and "インストール".
  class Mac_Font_Install_Screen& OpenInstall(const std::vector<int>& rows) {
    Font_Select_Start();
    auto& show = Mac_Font_Show_Screen();
    for (int r : rows) fw::testing::ClickRow(*show.Listbox1(), r);
    fw::testing::Click(*show.PushButton1());
    return Mac_Font_Install_Screen();
  }

  // The font stands in the folder as name.otf with the disc file's bytes.
  bool Whole(const std::string& name, const fs::path& folder) const {
    const fs::path p = folder / (name + ".otf");
    return fs::is_regular_file(fs::symlink_status(p)) && Contents(p) == Contents(Disc() / name);
  }
};

}  // namespace faults
