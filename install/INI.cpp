#include "install/INI.h"

namespace INI {

StringArray CD_Title;
int32_t CD_Check_Num = 0;

}  // namespace INI
