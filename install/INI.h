#pragma once
#include <cstdint>

#include "framework/framework.h"

// The volume titles and the volume disc that the last volume scan found.
namespace INI {

// Elements 1 to 15 hold the titles "HOLMVERA-vol1" to "HOLMVERA-vol15" once a
// scan has run; elements 0 and 16 stay empty.
extern StringArray CD_Title;
// The found volume, 1 to 15, or 0 when no volume disc is mounted.
extern int32_t CD_Check_Num;

}  // namespace INI
