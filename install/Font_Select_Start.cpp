/*
 * Scans for the disc first, because FONT_List_Other takes the number found, which is 0 when no
 * volume resolves.
 */
#include "install/Font_Select_Start.h"

#include "catalogue/FONT_Name_Set.h"
#include "framework/framework.h"
#include "install/CD_Check.h"
#include "install/INI.h"
#include "install/Mac_Font_Show_Screen.h"
#include "install/Target_Folder.h"

void Font_Select_Start() {
  CD_Check::CD_Check();
  FONT_Name_Set::FONT_List_Other(Str(INI::CD_Check_Num));
  Target_Folder::g_install = false;
  Mac_Font_Show_Screen().Show();
}
