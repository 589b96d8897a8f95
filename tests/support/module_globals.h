#pragma once
// The program's module globals as start-up creates them, and back as they are
// before start-up, for tests that run parts of the program in process.

#include <vector>

#include <gtest/gtest.h>

#include "catalogue/FONT_Name_Set.h"
#include "framework/Testing.h"
#include "install/INI.h"
#include "install/Target_Folder.h"
#include "screens/Pictures.h"
#include "system/OS_Check.h"

namespace test_support {

// The six catalogue arrays in the order start-up creates them.
inline std::vector<StringArray*> CatalogueArrays() {
  using namespace FONT_Name_Set;
  return {&OTF_FileName,    &OTF_FontName,       &OTF_NewFileName,
          &OTF_NewFontName, &OTF_SelectFontName, &OTF_SelectFileName};
}

inline void CreateModuleArrays() {
  for (StringArray* a : CatalogueArrays()) *a = StringArray::Create(255);
  INI::CD_Title = StringArray::Create(16);
}

// Every module global, the system code, the separators and the picture caches
// as they are before start-up.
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

// A test on a throw-away startup volume, with the module arrays as start-up
// creates them; afterwards the framework and every global are as before start-up.
class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override { CreateModuleArrays(); }
  void TearDown() override {
    fw::testing::ResetRuntime();
    ResetModuleGlobals();
  }

  fw::testing::Sandbox sandbox_;
};

// The same, once the splash window's system-version check has run, as it always
// has by the time the fonts are reached.
class FontsFixture : public ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    OS_Check::OS_Check();
  }
};

}  // namespace test_support
