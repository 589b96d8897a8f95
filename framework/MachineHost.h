#pragma once
// The machine's own host, and the pieces it shares with the folder host.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/Host.h"

namespace fw::detail {

// The machine itself: the root file system as the startup volume, volumes
// found in the mount table by label or by the last component of their mount
// point, and on Linux the fonts folder that fontconfig reads standing for the
// startup volume's Library:Fonts.
std::unique_ptr<Host> MakeMachineHost();

// The folder "Resources" beside the program's own folder.
std::filesystem::path ResourcesBesideProgram();
// A message in a real message box; on standard error where there is no display.
void ShowRealMessage(const std::string& text);
// OTF_INSTALLER_SYSV's answer, or the fallback when it is not set or malformed.
std::optional<int32_t> VersionFromEnvironment(std::optional<int32_t> fallback);
// A name no volume can have.
bool BadVolumeName(const std::string& name);
// The folder in parent that a volume's name stands for, its case matched as
// the Mac's disks match it; nothing when there is no such folder.
std::optional<std::filesystem::path> VolumeFolderIn(const std::filesystem::path& parent, const std::string& name);

}  // namespace fw::detail
