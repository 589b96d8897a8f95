#pragma once
// What the tests of the shell's screens share: a sandboxed startup volume, the
// module arrays created as start-up creates them, and everything these screens
// touch put back afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/FONT_Name_Set.h"
#include "framework/Testing.h"
#include "install/INI.h"
#include "install/Target_Folder.h"
#include "screens/Pictures.h"
#include "system/OS_Check.h"

namespace screens_test {

inline std::vector<StringArray*> CatalogueArrays() {
  using namespace FONT_Name_Set;
  return {&OTF_FileName,    &OTF_FontName,       &OTF_NewFileName,
          &OTF_NewFontName, &OTF_SelectFontName, &OTF_SelectFileName};
}

// The globals the screens read or renew, and the picture caches, as before start-up.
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
  g_mark = nullptr;
  g_Quorrel = nullptr;
}

class ScreensFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (StringArray* a : CatalogueArrays()) *a = StringArray::Create(255);
    INI::CD_Title = StringArray::Create(16);
  }
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  fw::testing::Sandbox sandbox_;
};

// The program's windows on the screen, by class name.
inline std::vector<std::string> VisibleNames() {
  std::vector<std::string> names;
  for (Window* w : fw::testing::VisibleWindows()) names.push_back(w->FullClassName());
  return names;
}

inline bool IsLive(const char* className) {
  for (Window* w : fw::testing::LiveWindows())
    if (w->FullClassName() == className) return true;
  return false;
}

}  // namespace screens_test
