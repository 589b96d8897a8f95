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
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string_view>

#include "framework/FolderIndex.h"
#include "framework/FolderItem.h"
#include "framework/Leftovers.h"
#include "framework/Worker.h"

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

// What a failed write, flush or naming on the copy's destination side means:
// a failure that no other code names still is the destination's.
int32_t WriteError(int err) {
  const int32_t error = DestinationError(err);
  return error == kFileIOError ? kFileWriteFailed : error;
}

// What a failed open of the copy's source means: it is not there, it leads off
// its volume, or it cannot be read.
int32_t SourceError(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return kFileNotFound;
    case ELOOP: case EXDEV: return kFileOffVolume;
    default: return kFileIOError;
  }
}

// As many links as the kernel follows on one path.
constexpr int kMaxLinks = 40;

// Opens the path below root one component at a time, never leaving root: a
// link is read and its target walked in its place, an absolute one or one
// that climbs above root refused (EXDEV), more than kMaxLinks of them too
// (ELOOP). What openat2 does beneath a folder, for kernels or sandboxes that refuse it.
int WalkBeneath(int root, const std::vector<std::string>& components, int flags) {
  std::deque<std::string> left(components.begin(), components.end());
  std::vector<int> folders;  // the open folders from root down, root not among them
  const auto here = [&] { return folders.empty() ? root : folders.back(); };
  int fd = -1, err = 0, links = 0;
  while (fd < 0 && err == 0) {
    if (left.empty()) {
      fd = ::openat(here(), ".", flags);  // the path ends at a folder
      if (fd < 0) err = errno;
      break;
    }
    const std::string c = std::move(left.front());
    left.pop_front();
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (folders.empty()) err = EXDEV;
      else {
        ::close(folders.back());
        folders.pop_back();
      }
      continue;
    }
    const bool last = left.empty();
    int next = ::openat(here(), c.c_str(), last ? flags | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next >= 0) {
      if (last) fd = next;
      else folders.push_back(next);
      continue;
    }
    err = errno;
    if (err != ELOOP && err != ENOTDIR) break;
    char target[PATH_MAX];
    const ssize_t n = ::readlinkat(here(), c.c_str(), target, sizeof target);
    if (n < 0 || n == sizeof target) break;  // not a link: the open's error stands
    if (++links > kMaxLinks) err = ELOOP;
    else if (n == 0 || target[0] == '/') err = EXDEV;
    else {
      err = 0;
      std::vector<std::string> parts;
      for (std::string_view rest(target, static_cast<size_t>(n)); !rest.empty();) {
        const size_t slash = rest.find('/');
        parts.emplace_back(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
      }
      if (target[n - 1] == '/') parts.emplace_back(".");  // a link to a folder, spelled so
      left.insert(left.begin(), parts.begin(), parts.end());
    }
  }
  for (int f : folders) ::close(f);
  if (fd < 0) errno = err;
  return fd;
}

// Opens a file below a volume's folder for reading without ever leaving that
// folder and without waiting for a writer (a FIFO) or a device. A link that
// stays on the volume is followed.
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
  // Old kernels lack openat2; sandboxes' system-call filters refuse it.
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) fd = WalkBeneath(root, components, kFlags);
  const int err = errno;
  ::close(root);
  if (fd < 0) error = SourceError(err);
  return fd;
}

// Whether an unnamed file can be given a name here: not where /proc is
// missing and linking a descriptor is not allowed. Found out by the first
// copy that tries, for the whole run.
std::atomic<bool> unnamedFilesNamed{true};

// One copy, shared by the thread that asked for it and the worker that does
// it. The worker does it all, placing included, and lets go of every file
// before it is done; a copy that is abandoned while the worker waits on a
// stalled read is cleaned up by the worker once that read returns.
struct CopyJob {
  // Given.
  fs::path sourceVolume;
  std::vector<std::string> source;
  fs::path folder;  // where the copy goes
  std::string targetName;
  std::string replaced;
  bool sweep = false;
  bool durable = true;
  // The outcome; the caller reads it once the worker is done.
  int32_t error = kFileNoError;
  // Copying until the copy is whole and flushed; then placing, unless the
  // caller gave it up first. A copy given up is never placed, and one being
  // placed is no longer given up.
  enum Phase { kCopying, kPlacing, kAbandoned };
  std::atomic<int> phase{kCopying};
  bool GivenUp() const { return phase.load() == kAbandoned; }
  bool EnterPlacing() {
    int p = kCopying;
    return phase.compare_exchange_strong(p, kPlacing) || p == kPlacing;
  }
  bool GiveUp() {
    int p = kCopying;
    return phase.compare_exchange_strong(p, kAbandoned) || p == kAbandoned;
  }
  // Set once the worker is done.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;

  void Run();

 private:
  // The worker's own.
  int folderFd = -1;
  int partFd = -1;
  bool unnamed = false;
  std::string partName;  // the part file's name in the folder, when it has one

  int32_t Transfer();
  int32_t MakePart();
  int32_t Copy(int in, int64_t length);
  int32_t Finish();
  int32_t Place();
  int LinkUnnamed(const std::string& name);
  void Discard();
};

// Place's answer when the unnamed file cannot be named: written anew under a name.
constexpr int32_t kUnnamable = -1;

// Room kept free on the file system a copy goes into: 1% of it, at least
// 1 MiB, at most 64 MiB, so that no copy fills it to the last block.
int64_t Margin(const struct statvfs& room) {
  const int64_t size = static_cast<int64_t>(room.f_blocks) * static_cast<int64_t>(room.f_frsize);
  return std::clamp<int64_t>(size / 100, int64_t{1} << 20, int64_t{64} << 20);
}

void CopyJob::Run() {
  error = Transfer();
  Discard();
  if (folderFd >= 0) ::close(folderFd);
  folderFd = -1;
}

int32_t CopyJob::Transfer() {
  int32_t result = kFileNoError;
  int in = OpenOnVolume(sourceVolume, source, result);
  if (in < 0) return result;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closeIn{in};
  struct stat st {};
  if (::fstat(in, &st) != 0) return kFileIOError;
  if (!S_ISREG(st.st_mode)) return kFileNotAFile;
  // A regular file: from here reads wait for the drive, as they should.
  const int flags = ::fcntl(in, F_GETFL);
  if (flags < 0 || ::fcntl(in, F_SETFL, flags & ~O_NONBLOCK) != 0) return kFileIOError;

  folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) {
    result = DestinationError(errno);
    return result == kFileInTheWay ? kFileNoFolder : result;
  }
  // First, so that the room a killed run's copy held counts as free.
  if (sweep) Sweep(folderFd, Leftover::PartFile);
  struct statvfs room {};
  // A file system that tells no sizes (some FUSE ones) is not called full: its writes will say.
  if (::fstatvfs(folderFd, &room) == 0 && room.f_blocks > 0) {
    const int64_t free = static_cast<int64_t>(room.f_bavail) * static_cast<int64_t>(room.f_frsize);
    if (st.st_size > free - Margin(room)) return kFileDiskFull;
  }
  for (;;) {
    if ((result = MakePart()) != kFileNoError) return result;
    if ((result = Copy(in, st.st_size)) != kFileNoError) return result;
    if ((result = Finish()) != kFileNoError) return result;
    if (!EnterPlacing()) return kFileAbandoned;
    result = Place();
    if (result != kUnnamable) break;
    // Unnamed files cannot be named here: this copy and the run's next ones are written under a name.
    unnamedFilesNamed = false;
    Discard();
    if (::lseek(in, 0, SEEK_SET) != 0) return kFileIOError;
  }
  if (result != kFileNoError) return result;
  if (!replaced.empty()) ::unlinkat(folderFd, replaced.c_str(), 0);
  FolderIndex::Placed(folder, targetName, replaced);
  // The new name, and the old one's going, reach the disk too.
  if (durable && ::fsync(folderFd) != 0) return WriteError(errno);
  return kFileNoError;
}

int32_t CopyJob::MakePart() {
  // The copy is written where nobody sees it, under a lock that tells a later
  // run its writer is alive, and is put in place whole at the end.
#ifdef O_TMPFILE
  if (unnamedFilesNamed) {
    partFd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (partFd >= 0) {
      unnamed = true;
      ::flock(partFd, LOCK_EX | LOCK_NB);  // nobody else knows the file yet; where there are no locks its name will tell
      return kFileNoError;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return WriteError(errno);
  }
#endif
  partFd = MakeLeftover(folderFd, Leftover::PartFile, targetName, partName);
  if (partFd < 0) {
    partName.clear();
    return WriteError(errno);
  }
  return kFileNoError;
}

// Copies exactly length bytes: a source that ends early or goes on past it
// changed under the copy, and that is a read error.
int32_t CopyJob::Copy(int in, int64_t length) {
  // The kernel copies the data itself where it can, as cp does.
  constexpr int64_t kChunk = 1024 * 1024;
  bool inKernel = true;
  std::vector<char> buffer;
  int64_t left = length;
  while (left > 0) {
    if (GivenUp()) return kFileAbandoned;
    const size_t want = static_cast<size_t>(std::min(kChunk, left));
    ssize_t n = -1;
    if (inKernel) {
      n = ::copy_file_range(in, nullptr, partFd, nullptr, want, 0);
      if (n < 0 && errno == EINTR) continue;
      // Whatever the failure (no such copy between these file systems, or
      // either side's), the chunk is read and written by hand, so that the
      // side that fails says so.
      if (n < 0) inKernel = false;
    }
    if (!inKernel) {
      if (buffer.empty()) buffer.resize(static_cast<size_t>(kChunk));
      n = ::read(in, buffer.data(), want);
      if (n < 0) {
        if (errno == EINTR) continue;
        return kFileIOError;
      }
      for (ssize_t written = 0; written < n;) {
        ssize_t w = ::write(partFd, buffer.data() + written, static_cast<size_t>(n - written));
        if (w < 0) {
          if (errno == EINTR) continue;
          return WriteError(errno);
        }
        written += w;
      }
    }
    if (n == 0) return kFileIOError;  // shorter than it was
    left -= n;
  }
  char more;
  if (::pread(in, &more, 1, length) != 0) return kFileIOError;  // longer than it was, or unreadable
  return kFileNoError;
}

// Makes the written copy whole on the disk before it takes a name: its mode,
// its data (for a durable copy), and the errors that only its close tells (NFS).
int32_t CopyJob::Finish() {
  if (::fchmod(partFd, 0644) != 0) return WriteError(errno);
  if (durable && ::fdatasync(partFd) != 0) return WriteError(errno);
  // The close is checked on a second descriptor of the same open file, which
  // keeps the lock and is what names an unnamed file.
  const int kept = ::fcntl(partFd, F_DUPFD_CLOEXEC, 0);
  if (kept < 0) return WriteError(errno);
  const int closed = ::close(partFd);
  partFd = kept;
  return closed == 0 ? kFileNoError : WriteError(errno);
}

// Gives the unnamed file a name in the folder; 0 or the errno of the failure.
int CopyJob::LinkUnnamed(const std::string& name) {
  if (::linkat(partFd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  // Linking a descriptor may need a privilege; its link in /proc does not.
  const std::string proc = "/proc/self/fd/" + std::to_string(partFd);
  if (::linkat(AT_FDCWD, proc.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  return errno;
}

// Puts the finished copy in place. Where nothing stands at the target the
// unnamed file takes its name at once; otherwise it gets a hidden name beside
// it and is renamed over it: rename replaces a file or a symbolic link
// standing at the target, never what a link points to.
int32_t CopyJob::Place() {
  if (unnamed) {
    int err = LinkUnnamed(targetName);
    for (int tries = 0; err == EEXIST && tries < 20; ++tries) {
      std::string name = LeftoverName(Leftover::PartFile, targetName);
      err = LinkUnnamed(name);
      if (err == 0) partName = std::move(name);
      else if (err != EEXIST) break;
    }
    if (err == 0 && partName.empty()) return kFileNoError;  // took the target's name
    if (err == ENOENT) {
      // Not the folder's going: no /proc, and no right to link a descriptor.
      struct stat st {};
      if (::fstat(folderFd, &st) == 0 && st.st_nlink > 0) return kUnnamable;
    }
    if (err != 0) return WriteError(err);
  }
  if (::renameat(folderFd, partName.c_str(), folderFd, targetName.c_str()) != 0) return WriteError(errno);
  partName.clear();
  return kFileNoError;
}

// Lets go of the part file; one with a name goes.
void CopyJob::Discard() {
  if (!partName.empty()) ::unlinkat(folderFd, partName.c_str(), 0);
  partName.clear();
  if (partFd >= 0) ::close(partFd);
  partFd = -1;
  unnamed = false;
}

// True the first time a copy goes into the folder in this run.
bool FirstCopyInto(const fs::path& folder) {
  static auto* swept = new std::set<std::string>;  // never destroyed: a late worker may outlive exit's destructors
  return swept->insert(folder.lexically_normal().string()).second;
}

}  // namespace

int32_t CopyFile(CopyOrder order) {
  auto job = std::make_shared<CopyJob>();
  job->sourceVolume = std::move(order.sourceVolume);
  job->source = std::move(order.source);
  job->folder = std::move(order.folder);
  job->targetName = std::move(order.targetName);
  job->replaced = std::move(order.replaced);
  job->durable = order.durable;
  job->sweep = FirstCopyInto(job->folder);
  // The source's reads, the copy's writes and its placing wait on drives:
  // they run on a worker while this thread yields.
  try {
    OffThread(
        [job] {
          job->Run();
          std::lock_guard<std::mutex> lock(job->mutex);
          job->done = true;
          job->finished.notify_all();
        },
        std::chrono::milliseconds(0));
  } catch (...) {
    // Abandoned, as a rule. A copy not yet being placed never will be: nothing
    // waits for the worker, which stops before the next chunk or lets go of
    // the part file once its call in progress returns.
    if (job->GiveUp()) throw;
    // Being placed: that counts, as a look about to end does.
    std::unique_lock<std::mutex> lock(job->mutex);
    if (!job->finished.wait_for(lock, kLookGrace, [&] { return job->done; })) throw;
  }
  return job->error;
}

}  // namespace fw::detail
