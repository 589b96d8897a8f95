#pragma once

// The volume scan: finds which installation disc is mounted.
namespace CD_Check {

// Writes the fifteen volume titles into INI::CD_Title and sets
// INI::CD_Check_Num to the highest volume whose disc font folder path
// resolves, or 0 when none does.
void CD_Check();

}  // namespace CD_Check
