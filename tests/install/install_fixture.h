#pragma once
// What the tests of the volume scan and the two install screens share: a
// sandboxed startup volume with its discs and fonts folder, the module globals
// created as start-up creates them, and a look at the screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/FONT_Name_Set.h"
#include "framework/Testing.h"
#include "tests/support/helpers.h"
#include "tests/support/module_globals.h"
#include "install/INI.h"
#include "install/Target_Folder.h"
#include "system/OS_Check.h"

namespace install_test {

namespace fs = std::filesystem;

using test_support::CatalogueArrays;
using test_support::ResetModuleGlobals;

class InstallFixture : public test_support::FontsFixture {
 protected:
  // The contents a disc gives the font of that file name.
  static std::string FontData(const std::string& name) { return "OTTO font data of " + name + "\n"; }

  // Mounts volume disc N with the given font files in its disc font folder.
  fs::path MountDisc(int volume, const std::vector<std::string>& files) {
    const std::string n = std::to_string(volume);
    fs::path folder = sandbox_.MakeFolder(fs::path("Volumes") / ("HOLMVERA-vol" + n) / "fonts" / ("vol" + n));
    for (const auto& f : files) sandbox_.WriteFile(fs::relative(folder / f, sandbox_.Root()), FontData(f));
    return folder;
  }

  fs::path Fonts() const { return sandbox_.Root() / "Library" / "Fonts"; }
  static fs::path Temporary() { return SpecialFolder::Temporary()->NativePath(); }

  // The live window of that class, or null.
  static Window* Live(const char* className) {
    for (Window* w : fw::testing::LiveWindows())
      if (w->FullClassName() == className && !w->Closed()) return w;
    return nullptr;
  }
  static bool Shown(const char* className) {
    Window* w = Live(className);
    return w && w->Visible();
  }

};

}  // namespace install_test
