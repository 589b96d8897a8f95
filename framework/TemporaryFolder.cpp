/*
 * Ties a run's temporary folder to a lock descriptor: making the folder takes the lock, and the
 * destructor gives it up once the removal has been tried.
 */
#include "framework/TemporaryFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "framework/Leftovers.h"

namespace fs = std::filesystem;

namespace fw::detail {

LockedTemporary::~LockedTemporary() {
  int parent = ::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent >= 0) {
    RemoveLeftover(parent, Leftover::TemporaryFolder, folder.filename().string());
    ::close(parent);
  }
  // Closed last, so that the folder counts as a living run's for as long as it is being removed.
  if (lock >= 0) ::close(lock);
}

std::unique_ptr<LockedTemporary> MakeTemporary(const fs::path& parent) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return nullptr;
  Sweep(folder, Leftover::TemporaryFolder);
  std::string name;
  const int lock = MakeLeftover(folder, Leftover::TemporaryFolder, std::string(), name);
  ::close(folder);
  if (lock < 0) return nullptr;
  // From here the descriptor is the object's to close.
  return std::make_unique<LockedTemporary>(parent / name, lock);
}

}  // namespace fw::detail
