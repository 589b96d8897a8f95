#pragma once
#include <cstdint>
#include <string>

#include "framework/framework.h"

// The system code: what the last system-version check made of the version.
//   1    Mac OS 8.5.1 to 9.x
//   2    Mac OS X 10.1 to 10.6.x
//   222  Mac OS X 10.7 and later
//   0    the version could not be read, or the installer does not provide for it
namespace OS_Error_Check {
extern int32_t osCheck;
}  // namespace OS_Error_Check

// The system-version check, and the separator that disc paths are joined with.
namespace OS_Check {

// Both ":" once a check has run; empty before. Only Separator2 is read.
extern std::string Separator1;
extern std::string Separator2;

// Asks the system for its version, leaves the system code in
// OS_Error_Check::osCheck and returns it. Never fails.
int32_t OS_Check();

}  // namespace OS_Check
