#include "install/CD_Check.h"

#include "framework/framework.h"
#include "install/INI.h"
#include "system/OS_Check.h"

namespace CD_Check {

void CD_Check() {
  INI::CD_Check_Num = 0;
  for (int32_t n = 1; n <= 15; ++n) INI::CD_Title(n) = "HOLMVERA-vol" + Str(n);

  // Every volume is tried: with several discs mounted the highest number wins.
  for (int32_t i = 1; i <= 15; ++i) {
    const std::string& sep = OS_Check::Separator2;
    const std::string path = INI::CD_Title(i) + sep + "fonts" + sep + "vol" + Str(i);
    if (!GetFolderItem(path, 0).IsNil()) INI::CD_Check_Num = i;
    Yield();
  }
}

}  // namespace CD_Check
