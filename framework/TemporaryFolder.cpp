#include "framework/TemporaryFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "framework/Leftovers.h"

namespace fs = std::filesystem;

namespace fw::detail {

std::unique_ptr<LockedTemporary> MakeTemporary(const fs::path& parent) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  SweepTemporaries(parent);
  auto temp = std::make_unique<LockedTemporary>(QString::fromStdString((parent / (std::string(kTemporaryPrefix) + "XXXXXX")).string()));
  if (!temp->dir.isValid()) return nullptr;
  temp->lock = ::open(temp->dir.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (temp->lock >= 0) ::flock(temp->lock, LOCK_EX);
  return temp;
}

}  // namespace fw::detail
