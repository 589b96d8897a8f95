#include "system/OS_Check.h"

namespace OS_Error_Check {
int32_t osCheck = 0;
}  // namespace OS_Error_Check

namespace OS_Check {

std::string Separator1;
std::string Separator2;

int32_t OS_Check() {
  using OS_Error_Check::osCheck;

  osCheck = 0;
  Separator1 = ":";
  Separator2 = ":";

  // Each range asks the system again; an unanswered query leaves the code as it is.
  int32_t v = 0;
  if (System::Gestalt("sysv", v) && 0x850 < v && v < 0xA00) osCheck = 1;
  if (System::Gestalt("sysv", v) && 0x1010 <= v && v < 0x1020) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1020 <= v && v < 0x1030) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1030 <= v && v < 0x1040) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1040 <= v && v < 0x1050) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1050 <= v && v < 0x1060) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1060 <= v && v < 0x1070) osCheck = 2;
  if (System::Gestalt("sysv", v) && 0x1070 <= v) osCheck = 222;

  return osCheck;
}

}  // namespace OS_Check
