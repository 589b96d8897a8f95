#pragma once
// What killed runs leave behind, and its removal: part files beside a copy's
// target and temporary folders of runs. A live writer holds an exclusive lock
// on what it writes, so whatever nobody holds a lock on is a leftover.

#include <cstddef>
#include <filesystem>
#include <string>

namespace fw::detail {

// Ten random letters and digits; safe to call from any thread.
std::string RandomSuffix();

// The hidden name a copy is written under beside its target: ".NAME.XXXXXXXXXX.part".
std::string PartName(const std::string& target);
bool IsPartName(const std::string& name);

// Removes the part files in the folder (an open descriptor) whose writers are gone.
void SweepPartFiles(int folder);

// The start of a run's temporary folder's name: "otf-installer-XXXXXX".
inline constexpr const char kTemporaryPrefix[] = "otf-installer-";
// Removes the temporary folders of this user's runs that are gone: those whose
// lock nobody holds. Links are never followed, neither to the folders nor in them.
void SweepTemporaries(const std::filesystem::path& parent);

}  // namespace fw::detail
