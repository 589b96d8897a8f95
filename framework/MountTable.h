#pragma once
// Mounted file systems, from the mount table.

#include <filesystem>
#include <optional>
#include <string>

namespace fw::detail {

// Where the volume of that name is mounted according to a mount table (a
// mountinfo, mtab or fstab file; the process's own table when empty): the
// first file system whose label, read from the udev links in byLabel, or whose
// mount point's last component is the name; when only names that match
// ignoring case are found, the least of them in byte order. A mount point this
// user may not enter is passed over. Nothing on a mounted file system is read,
// but the kernel's answer whether its mount point may be entered can wait on
// it (a FUSE server asked): not for the window's thread.
std::optional<std::filesystem::path> VolumeInMountTable(const std::string& name,
                                                        const std::filesystem::path& table,
                                                        const std::filesystem::path& byLabel);

}  // namespace fw::detail
