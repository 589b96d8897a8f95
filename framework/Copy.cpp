#include "framework/Copy.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "framework/FolderItem.h"
#include "framework/Leftovers.h"
#include "framework/Runtime.h"

namespace fs = std::filesystem;

namespace fw::detail {

int32_t DestinationError(int err) {
  switch (err) {
    case 0: return kFileNoError;
    case ENOENT: case ENOTDIR: return kFileNoFolder;
    case EACCES: case EPERM: case EROFS: return kFileAccessDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return kFileDiskFull;
    case EISDIR: case ENOTEMPTY: case EEXIST: return kFileInTheWay;
    default: return kFileIOError;
  }
}

namespace {

// What a failed open of the copy's source means: it is not there, it leads off
// its volume, or it cannot be read.
int32_t SourceError(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return kFileNotFound;
    case ELOOP: case EXDEV: return kFileOffVolume;
    default: return kFileIOError;
  }
}

// Opens a file below a volume's folder for reading without ever leaving that
// folder and without waiting for a writer (a FIFO) or a device. A link that
// stays on the volume is followed; where the kernel cannot resolve beneath a
// folder, every component is opened without following links.
int OpenOnVolume(const fs::path& volume, const std::vector<std::string>& components, int32_t& error) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int root = ::open(volume.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    error = SourceError(errno);
    return -1;
  }
  if (components.empty()) {
    ::close(root);
    error = kFileNotAFile;  // the volume itself
    return -1;
  }
  std::string relative;
  for (const auto& c : components) relative += (relative.empty() ? "" : "/") + c;
  open_how how{};
  how.flags = kFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = static_cast<int>(::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how));
  if (fd < 0 && errno == ENOSYS) {
    int folder = root;
    fd = -2;
    for (size_t i = 0; i < components.size() && fd == -2; ++i) {
      const bool last = i + 1 == components.size();
      int next = ::openat(folder, components[i].c_str(),
                          last ? kFlags | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int err = errno;
      if (folder != root) ::close(folder);
      errno = err;
      if (next < 0) fd = -1;
      else if (last) fd = next;
      else folder = next;
    }
  }
  const int err = errno;
  ::close(root);
  if (fd < 0) error = SourceError(err);
  return fd;
}

// One copy, shared by the thread that asked for it and the worker that does
// it. Whoever lets go of it last closes its files and removes a part file
// that was not put in place, so a worker still blocked in a stalled read when
// its copy is abandoned cleans up after itself once the read returns.
struct CopyJob {
  // Given.
  fs::path sourceVolume;
  std::vector<std::string> source;
  fs::path folder;  // where the copy goes
  std::string targetName;
  std::string replaced;
  bool sweep = false;
  // Made by the worker; the caller reads them once done is set.
  int32_t error = kFileNoError;
  int folderFd = -1;
  int partFd = -1;
  bool unnamed = false;
  std::string partName;  // the part file's name in the folder, when it has one

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> abandoned{false};

  ~CopyJob() {
    if (partFd >= 0) ::close(partFd);
    if (!partName.empty() && folderFd >= 0) ::unlinkat(folderFd, partName.c_str(), 0);
    if (folderFd >= 0) ::close(folderFd);
  }

  void Run();
  bool MakePart();
  void Copy(int in, int64_t length);
  int32_t Place();
};

// Room kept free on the file system a copy goes into: 1% of it, at least
// 1 MiB, at most 64 MiB, so that no copy fills it to the last block.
int64_t Margin(const struct statvfs& room) {
  const int64_t size = static_cast<int64_t>(room.f_blocks) * static_cast<int64_t>(room.f_frsize);
  return std::clamp<int64_t>(size / 100, int64_t{1} << 20, int64_t{64} << 20);
}

void CopyJob::Run() {
  int in = OpenOnVolume(sourceVolume, source, error);
  if (in < 0) return;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    error = kFileIOError;
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    error = kFileNotAFile;
    return;
  }
  // A regular file: from here reads wait for the drive, as they should.
  const int flags = ::fcntl(in, F_GETFL);
  if (flags < 0 || ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = kFileIOError;
    return;
  }

  folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    error = DestinationError(errno);
    if (error == kFileInTheWay) error = kFileNoFolder;
    return;
  }
  // First, so that the room a killed run's copy held counts as free.
  if (sweep) SweepPartFiles(folderFd);
  struct statvfs room {};
  if (::fstatvfs(folderFd, &room) == 0) {
    const int64_t free = static_cast<int64_t>(room.f_bavail) * static_cast<int64_t>(room.f_frsize);
    if (st.st_size > free - Margin(room)) {
      error = kFileDiskFull;
      return;
    }
  }
  if (!MakePart()) return;
  Copy(in, st.st_size);
  if (error == kFileNoError && ::fchmod(partFd, 0644) != 0) error = DestinationError(errno);
}

bool CopyJob::MakePart() {
  // The copy is written where nobody sees it, under a lock that tells a later
  // run its writer is alive, and is put in place whole at the end.
#ifdef O_TMPFILE
  partFd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (partFd >= 0) {
    unnamed = true;
    ::flock(partFd, LOCK_EX);
    return true;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    error = DestinationError(errno);
    return false;
  }
#endif
  for (int tries = 0; tries < 20; ++tries) {
    std::string name = PartName(targetName);
    int fd = ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = DestinationError(errno);
      return false;
    }
    partFd = fd;
    partName = std::move(name);
    // A sweep that got in first owns the name now.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd);
    partFd = -1;
    partName.clear();
  }
  error = kFileIOError;
  return false;
}

// Copies exactly length bytes: a source that ends early or goes on past it
// changed under the copy, and that is a read error.
void CopyJob::Copy(int in, int64_t length) {
  // The kernel copies the data itself where it can, as cp does.
  constexpr int64_t kChunk = 1024 * 1024;
  bool inKernel = true;
  std::vector<char> buffer;
  int64_t left = length;
  while (left > 0) {
    if (abandoned) {
      error = kFileAbandoned;
      return;
    }
    const size_t want = static_cast<size_t>(std::min(kChunk, left));
    ssize_t n;
    if (inKernel) {
      n = ::copy_file_range(in, nullptr, partFd, nullptr, want, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        inKernel = false;
        continue;
      }
      if (n < 0) {
        if (errno == EINTR) continue;
        error = errno == EIO ? kFileIOError : DestinationError(errno);
        return;
      }
    } else {
      if (buffer.empty()) buffer.resize(static_cast<size_t>(kChunk));
      n = ::read(in, buffer.data(), want);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = kFileIOError;
        return;
      }
      for (ssize_t written = 0; written < n;) {
        ssize_t w = ::write(partFd, buffer.data() + written, static_cast<size_t>(n - written));
        if (w < 0) {
          if (errno == EINTR) continue;
          error = DestinationError(errno);
          return;
        }
        written += w;
      }
    }
    if (n == 0) {
      error = kFileIOError;  // shorter than it was
      return;
    }
    left -= n;
  }
  char more;
  if (::pread(in, &more, 1, length) != 0) error = kFileIOError;  // longer than it was, or unreadable
}

// True the first time a copy goes into the folder in this run.
bool FirstCopyInto(const fs::path& folder) {
  static auto* swept = new std::set<std::string>;  // never destroyed: a late worker may outlive exit's destructors
  return swept->insert(folder.lexically_normal().string()).second;
}

// Puts the finished copy in place. Where nothing stands at the target the
// unnamed file takes its name at once; otherwise it gets a hidden name beside
// it and is renamed over it: rename replaces a file or a symbolic link
// standing at the target, never what a link points to.
int32_t CopyJob::Place() {
  const char* target = targetName.c_str();
  if (unnamed) {
    const std::string proc = "/proc/self/fd/" + std::to_string(partFd);
    if (::linkat(AT_FDCWD, proc.c_str(), folderFd, target, AT_SYMLINK_FOLLOW) == 0) return kFileNoError;
    if (errno != EEXIST) return DestinationError(errno);
    for (int tries = 0; tries < 20 && partName.empty(); ++tries) {
      std::string name = PartName(targetName);
      if (::linkat(AT_FDCWD, proc.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) partName = std::move(name);
      else if (errno != EEXIST) return DestinationError(errno);
    }
    if (partName.empty()) return kFileIOError;
  }
  if (::renameat(folderFd, partName.c_str(), folderFd, target) != 0) return DestinationError(errno);
  partName.clear();
  return kFileNoError;
}

}  // namespace

int32_t CopyFile(CopyOrder order) {
  auto job = std::make_shared<CopyJob>();
  job->sourceVolume = std::move(order.sourceVolume);
  job->source = std::move(order.source);
  job->folder = std::move(order.folder);
  job->targetName = std::move(order.targetName);
  job->replaced = std::move(order.replaced);
  job->sweep = FirstCopyInto(job->folder);

  // The source's reads and the copy's writes run on a worker, so that a
  // stalled drive never holds up the windows; this thread yields until it is done.
  std::thread worker;
  try {
    worker = std::thread([job] {
      job->Run();
      std::lock_guard<std::mutex> lock(job->mutex);
      job->done = true;
      job->finished.notify_all();
    });
  } catch (const std::system_error&) {
    job->Run();
    job->done = true;
  }
  try {
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->done) {
      lock.unlock();
      Yield();
      lock.lock();
      job->finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return job->done; });
    }
  } catch (...) {
    // Abandoned, as a rule. Nothing waits for the worker: it lets go of the
    // part file once its call in progress returns.
    job->abandoned = true;
    if (worker.joinable()) worker.detach();
    throw;
  }
  // Done: the worker is only returning, and no thread of a finished copy outlives it.
  if (worker.joinable()) worker.join();
  if (job->error != kFileNoError) return job->error;
  const int32_t placed = job->Place();
  if (placed == kFileNoError && !job->replaced.empty()) ::unlinkat(job->folderFd, job->replaced.c_str(), 0);
  return placed;
}

}  // namespace fw::detail
