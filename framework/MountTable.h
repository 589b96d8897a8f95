#pragma once
// Mounted file systems, from the mount table.

#include <filesystem>
#include <optional>
#include <string>

namespace fw::detail {

// Where the volume of that name is mounted according to a mount table (a
// mountinfo, mtab or fstab file; the process's own table when empty): the
// first file system whose label, read from the udev links in byLabel, or whose
// mount point's last component is the name; names that match only ignoring
// case come after every exact match. Nothing on a mounted file system is read.
std::optional<std::filesystem::path> VolumeInMountTable(const std::string& name,
                                                        const std::filesystem::path& table,
                                                        const std::filesystem::path& byLabel);

}  // namespace fw::detail
