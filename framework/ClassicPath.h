#pragma once
// Classic paths: a file named by its volume and the folders that lead to it,
// joined by ":": "HOLMVERA-vol3:fonts:vol3:TovrekStd-Light". A folder's path
// ends with ":". A path resolves when its volume is mounted, every component
// but the last is an existing folder, and no component is empty (but a
// closing one), ".", "..", or holds "/" or a NUL, so no path leaves its volume.
// Names match as on the Mac's disks: a volume or a component names the entry
// of exactly that name or, when there is none, the first in byte order whose
// name is the same ignoring ASCII case.

#include <cstdint>
#include <string>

#include "framework/FolderItem.h"

// The item of a classic path (path type 0), existing or not, or nil when the
// path does not resolve.
Ref<FolderItem> GetFolderItem(const std::string& path, int32_t pathType = 0);
