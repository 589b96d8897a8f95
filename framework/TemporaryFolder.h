#pragma once
// A run's private temporary folder.

#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace fw::detail {

// A run's temporary folder, locked for as long as the run lives so that a
// later run can tell it from one left by a run that was killed.
struct LockedTemporary {
  explicit LockedTemporary(const QString& pattern) : dir(pattern) {}
  ~LockedTemporary() {
    dir.remove();
    if (lock >= 0) ::close(lock);
  }
  QTemporaryDir dir;
  int lock = -1;
};

// Makes a new temporary folder (mode 0700) in parent, made when missing, after
// removing the folders that gone runs of this user left there; nil when none
// can be made.
std::unique_ptr<LockedTemporary> MakeTemporary(const std::filesystem::path& parent);

}  // namespace fw::detail
