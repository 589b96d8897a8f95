#pragma once
// A run's private temporary folder.

#include <filesystem>
#include <memory>

namespace fw::detail {

// A run's temporary folder, named for its run and locked for as long as the
// run lives, so that a later run can tell it from one left by a run that was
// killed. Removed with what it holds when it goes.
struct LockedTemporary {
  LockedTemporary(std::filesystem::path folder, int lock) : folder(std::move(folder)), lock(lock) {}
  ~LockedTemporary();
  LockedTemporary(const LockedTemporary&) = delete;
  LockedTemporary& operator=(const LockedTemporary&) = delete;

  std::filesystem::path folder;
  int lock = -1;
};

// Makes a new temporary folder (mode 0700) in parent, made when missing, after
// removing the folders that gone runs of this user left there; nil when none
// can be made.
std::unique_ptr<LockedTemporary> MakeTemporary(const std::filesystem::path& parent);

}  // namespace fw::detail
