#pragma once
// Which entry of a folder a name stands for when no entry has exactly that
// name, as the Mac's disks match names: one listing per folder, indexed by
// the folded names, serves every look-up while the folder stays as it was
// listed or as this run's own copies and deletions left it.

#include <filesystem>
#include <optional>
#include <string>

namespace fw::detail::FolderIndex {

// The first entry in byte order whose name is the same as name ignoring ASCII
// case; nothing when there is none. The folder is listed again whenever it
// changed in a way this run did not note below. Safe from any thread.
std::optional<std::string> Variant(const std::filesystem::path& folder, const std::string& name);

// This run placed name in the folder and, when not empty, removed replaced.
void Placed(const std::filesystem::path& folder, const std::string& name, const std::string& replaced);
// This run removed name from the folder.
void Removed(const std::filesystem::path& folder, const std::string& name);

}  // namespace fw::detail::FolderIndex
