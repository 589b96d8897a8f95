#pragma once
// The program's module globals as start-up creates them, and back as they are
// before start-up, for tests that run parts of the program in process.

#include <vector>

#include "catalogue/FONT_Name_Set.h"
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

}  // namespace test_support
