/*
 * Builds the fonts folder path by joining its parts with colons, after storing a fresh system
 * check in the shared osCheck, which the font list's install button reads.
 */
#include "install/Target_Folder.h"

#include "framework/framework.h"
#include "system/OS_Check.h"

namespace Target_Folder {

bool g_install = false;

std::string Target_Folder() {
  OS_Error_Check::osCheck = OS_Check::OS_Check();
  if (OS_Error_Check::osCheck == 2 || OS_Error_Check::osCheck == 222)
    return Volume(0)->AbsolutePath() + "Library" + Chr(58) + "Fonts" + Chr(58);
  return "";
}

}  // namespace Target_Folder
