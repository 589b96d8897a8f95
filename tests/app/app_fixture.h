#pragma once
// What the tests of start-up, shut-down and the menu bar share: a sandboxed
// startup volume, and every global of the program back as it was before start-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Installer.h"
#include "app/MenuBar1.h"
#include "catalogue/FONT_Name_Set.h"
#include "framework/Testing.h"
#include "install/INI.h"
#include "install/Target_Folder.h"
#include "screens/Pictures.h"
#include "system/OS_Check.h"

namespace app_test {

// The six catalogue arrays in the order start-up creates them.
inline std::vector<StringArray*> CatalogueArrays() {
  using namespace FONT_Name_Set;
  return {&OTF_FileName,    &OTF_FontName,       &OTF_NewFileName,
          &OTF_NewFontName, &OTF_SelectFontName, &OTF_SelectFileName};
}

inline void ResetModuleGlobals() {
  for (StringArray* a : CatalogueArrays()) a->Release();
  FONT_Name_Set::OTF_Font_Suu = 0;
  FONT_Name_Set::ID_2.clear();
  INI::CD_Title.Release();
  INI::CD_Check_Num = 0;
  Target_Folder::g_install = false;
  OS_Error_Check::osCheck = 0;
  OS_Check::Separator1.clear();
  OS_Check::Separator2.clear();
  MenuBar1_implicitInstance = nullptr;
  g_mark = nullptr;
  g_Quorrel = nullptr;
}

class AppFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  fw::testing::Sandbox sandbox_;
};

inline std::vector<std::string> VisibleNames() {
  std::vector<std::string> names;
  for (Window* w : fw::testing::VisibleWindows()) names.push_back(w->FullClassName());
  return names;
}

}  // namespace app_test
