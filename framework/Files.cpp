// Folder items on the host's file system, classic paths, special folders and pictures.

#include <QImageReader>
#include <QString>

#include <dirent.h>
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
#include <condition_variable>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "framework/Internal.h"

namespace fs = std::filesystem;

namespace {

// A component that could step out of its folder, or that is no name at all.
bool BadComponent(const std::string& c) {
  return c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
         c.find('\0') != std::string::npos;
}

// What a failed call on the copy's destination side means for the caller.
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

// What a failed open of the copy's source means: it is not there, it leads off
// its volume, or it cannot be read.
int32_t SourceError(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return kFileNotFound;
    case ELOOP: case EXDEV: return kFileOffVolume;
    default: return kFileIOError;
  }
}

std::string RandomSuffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 10; ++i) s += digits[rng() % 36];
  return s;
}

constexpr size_t kSuffixLength = 10;

// The hidden name a copy is written under beside its target: ".NAME.XXXXXXXXXX.part".
std::string PartName(const std::string& target) { return "." + target + "." + RandomSuffix() + ".part"; }

bool IsPartName(const std::string& n) {
  static const std::string tail = ".part";
  if (n.size() < 1 + 1 + 1 + kSuffixLength + tail.size() || n[0] != '.') return false;
  if (n.compare(n.size() - tail.size(), tail.size(), tail) != 0) return false;
  const size_t suffix = n.size() - tail.size() - kSuffixLength;
  if (n[suffix - 1] != '.') return false;
  return std::all_of(n.begin() + static_cast<std::ptrdiff_t>(suffix), n.end() - static_cast<std::ptrdiff_t>(tail.size()),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// Removes the part files in the folder whose writers are gone: a writer holds
// an exclusive lock on its part file for as long as it lives.
void SweepPartFiles(int folder) {
  int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (!IsPartName(name)) continue;
    int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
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

}  // namespace

namespace fw::detail {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
           return fold(x) == fold(y);
         });
}

std::optional<std::string> EntryNamed(const fs::path& folder, const std::string& name) {
  struct stat st {};
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  std::optional<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      std::string_view entry(e->d_name);
      if (entry == "." || entry == ".." || !SameIgnoringCase(entry, name)) continue;
      if (!found || entry < *found) found = std::string(entry);
    }
    ::closedir(dir);
  }
  return found;
}

}  // namespace fw::detail

struct FolderItem::Listing {
  std::shared_ptr<const Components> folder;  // the listed folder's own components
  // The items, made as the folder is read, all in one block that lives as long
  // as the listing or any item handed out of it.
  std::shared_ptr<std::vector<FolderItem>> block;
  mutable std::vector<Ref<FolderItem>> items;  // handed out on first ask, then kept
};

FolderItem::FolderItem(std::string volumeName, fs::path volumeFolder, std::vector<std::string> components)
    : volume_(std::make_shared<const Volume>(Volume{std::move(volumeName), std::move(volumeFolder), {}, {}})) {
  if (!components.empty()) {
    name_ = std::move(components.back());
    components.pop_back();
  }
  folder_ = std::make_shared<const Components>(std::move(components));
}

FolderItem::FolderItem(Key, std::shared_ptr<const Volume> volume, std::shared_ptr<const Components> folder,
                       std::string name)
    : volume_(std::move(volume)), folder_(std::move(folder)), name_(std::move(name)) {}

FolderItem::Components FolderItem::AllComponents() const {
  Components c = *folder_;
  if (!name_.empty()) c.push_back(name_);
  return c;
}

fs::path FolderItem::NativeBase(Components& below) const {
  below = AllComponents();
  // Inside the stand-in folder the path starts from the native folder in its place.
  const Volume& v = *volume_;
  const size_t k = v.standIn.size();
  if (k > 0 && below.size() >= k && std::equal(v.standIn.begin(), v.standIn.end(), below.begin())) {
    below.erase(below.begin(), below.begin() + static_cast<std::ptrdiff_t>(k));
    return v.standInFolder;
  }
  return v.folder;
}

fs::path FolderItem::NativePath() const {
  Components below;
  fs::path p = NativeBase(below);
  for (const auto& c : below) p /= c;
  return p;
}

bool FolderItem::Exists() const {
  std::error_code ec;
  return fs::exists(fs::symlink_status(NativePath(), ec));
}

bool FolderItem::Directory() const {
  std::error_code ec;
  return fs::is_directory(NativePath(), ec);
}

const std::string& FolderItem::Name() const { return name_.empty() ? volume_->name : name_; }

std::string FolderItem::AbsolutePath() const {
  std::string p = volume_->name + ":";
  for (const auto& c : *folder_) p += c + ":";
  if (!name_.empty()) {
    p += name_;
    if (Directory()) p += ":";
  }
  return p;
}

int64_t FolderItem::Length() const {
  std::error_code ec;
  auto size = fs::file_size(NativePath(), ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

void FolderItem::ListOnce() const {
  if (listing_) return;
  auto listing = std::make_shared<Listing>();
  listing->folder = std::make_shared<const Components>(AllComponents());
  listing->block = std::make_shared<std::vector<FolderItem>>();
  std::vector<FolderItem>& block = *listing->block;
  // An unreadable folder, or one that is not there, lists nothing. The names
  // come first, so that the block is made once at its size.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(NativePath().c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
      names.emplace_back(e->d_name);
    }
    ::closedir(dir);
  }
  block.reserve(names.size());
  for (std::string& name : names) block.emplace_back(Key{}, volume_, listing->folder, std::move(name));
  listing->items.resize(block.size());
  listing_ = std::move(listing);
}

int32_t FolderItem::Count() const {
  ListOnce();
  return static_cast<int32_t>(listing_->items.size());
}

const Ref<FolderItem>& FolderItem::Item(int32_t k) const {
  static const Ref<FolderItem> nil;
  ListOnce();
  if (k < 1 || k > static_cast<int32_t>(listing_->items.size())) return nil;
  Ref<FolderItem>& item = listing_->items[static_cast<size_t>(k - 1)];
  if (!item)
    item = Ref<FolderItem>(std::shared_ptr<FolderItem>(listing_->block, &(*listing_->block)[static_cast<size_t>(k - 1)]));
  return item;
}

Ref<FolderItem> FolderItem::Child(const std::string& name) const {
  if (BadComponent(name)) return nullptr;
  auto folder = listing_ ? listing_->folder : std::make_shared<const Components>(AllComponents());
  return Ref<FolderItem>(std::make_shared<FolderItem>(Key{}, volume_, std::move(folder), name));
}

void FolderItem::CopyFileTo(const Ref<FolderItem>& destination) {
  const FolderItem& dest = *destination;  // nil raises
  lastError_ = kFileNoError;
  // A destination that is a symbolic link is the name to replace, never a folder to enter.
  std::error_code ec;
  const fs::path destPath = dest.NativePath();
  const bool intoFolder = fs::is_directory(fs::symlink_status(destPath, ec));
  // The copy takes the name as the path spelled it: a name found in another
  // case is replaced by the copy, as on a disk that ignores case.
  const fs::path target =
      intoFolder ? destPath / SpelledName() : destPath.parent_path() / dest.SpelledName();
  const std::string replaced = !intoFolder && dest.SpelledName() != dest.Name() ? dest.Name() : std::string();

  auto job = std::make_shared<CopyJob>();
  job->sourceVolume = NativeBase(job->source);
  job->folder = target.parent_path();
  job->targetName = target.filename().string();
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
    lastError_ = kFileAbandoned;
    throw;
  }
  // Done: the worker is only returning, and no thread of a finished copy outlives it.
  if (worker.joinable()) worker.join();
  if (job->error != kFileNoError) {
    lastError_ = job->error;
    return;
  }

  const char* targetName = job->targetName.c_str();
  const auto place = [&]() -> bool {
    if (job->unnamed) {
      // Where nothing stands at the target the unnamed file takes its name at
      // once; otherwise it gets a hidden name beside it and is renamed over it.
      const std::string proc = "/proc/self/fd/" + std::to_string(job->partFd);
      if (::linkat(AT_FDCWD, proc.c_str(), job->folderFd, targetName, AT_SYMLINK_FOLLOW) == 0) return true;
      if (errno != EEXIST) {
        lastError_ = DestinationError(errno);
        return false;
      }
      for (int tries = 0; tries < 20 && job->partName.empty(); ++tries) {
        std::string name = PartName(job->targetName);
        if (::linkat(AT_FDCWD, proc.c_str(), job->folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          job->partName = std::move(name);
        } else if (errno != EEXIST) {
          lastError_ = DestinationError(errno);
          return false;
        }
      }
      if (job->partName.empty()) {
        lastError_ = kFileIOError;
        return false;
      }
    }
    // rename replaces a file or a symbolic link standing at the target, never what a link points to.
    if (::renameat(job->folderFd, job->partName.c_str(), job->folderFd, targetName) != 0) {
      lastError_ = DestinationError(errno);
      return false;
    }
    job->partName.clear();
    return true;
  };
  if (place() && !replaced.empty()) ::unlinkat(job->folderFd, replaced.c_str(), 0);
}

void FolderItem::Delete() {
  std::error_code ec;
  fs::remove(NativePath(), ec);
  lastError_ = !ec ? kFileNoError : ec.value() == ENOENT ? kFileNotFound : DestinationError(ec.value());
}

Ref<Picture> FolderItem::OpenAsPicture() const {
  QImageReader reader(QString::fromStdString(NativePath().string()));
  QImage image = reader.read();
  if (image.isNull()) return nullptr;
  auto impl = std::make_unique<Picture::Impl>();
  impl->image = std::move(image);
  return Ref<Picture>(std::make_shared<Picture>(std::move(impl)));
}

Picture::Picture(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
Picture::~Picture() = default;
int32_t Picture::Width() const { return d_->image.width(); }
int32_t Picture::Height() const { return d_->image.height(); }

std::shared_ptr<const FolderItem::Volume> FolderItem::StartupVolume() {
  Host& host = CurrentHost();
  auto v = std::make_shared<Volume>(Volume{host.StartupVolumeName(), host.StartupVolumeFolder(), {}, {}});
  if (auto standIn = host.StandInFolder(); standIn && !standIn->components.empty()) {
    v->standIn = std::move(standIn->components);
    v->standInFolder = std::move(standIn->folder);
  }
  return v;
}

Ref<FolderItem> GetFolderItem(const std::string& path, int32_t pathType) {
  using fw::detail::SameIgnoringCase;
  if (pathType != 0) return nullptr;
  size_t colon = path.find(':');
  if (colon == std::string::npos || colon == 0) return nullptr;  // relative paths name nothing here
  std::string volume = path.substr(0, colon);

  std::vector<std::string> components;
  std::string rest = path.substr(colon + 1);
  if (!rest.empty() && rest.back() == ':') rest.pop_back();  // a folder's path
  if (!rest.empty()) {
    size_t start = 0;
    for (;;) {
      size_t next = rest.find(':', start);
      components.push_back(rest.substr(start, next - start));
      if (next == std::string::npos) break;
      start = next + 1;
    }
  }
  for (const auto& c : components)
    if (BadComponent(c)) return nullptr;

  Host& host = CurrentHost();
  const std::string startup = host.StartupVolumeName();
  std::shared_ptr<const FolderItem::Volume> vol;
  if (volume == startup) {
    vol = FolderItem::StartupVolume();
  } else if (auto mounted = host.MountedVolume(volume)) {
    vol = std::make_shared<const FolderItem::Volume>(FolderItem::Volume{volume, *mounted, {}, {}});
  } else if (SameIgnoringCase(volume, startup)) {
    vol = FolderItem::StartupVolume();
  } else {
    return nullptr;
  }

  fs::path p = vol->folder;
  size_t first = 0;
  const size_t k = vol->standIn.size();
  bool inStandIn = k > 0 && components.size() >= k;
  for (size_t i = 0; inStandIn && i < k; ++i) inStandIn = SameIgnoringCase(components[i], vol->standIn[i]);
  if (inStandIn) {
    std::copy(vol->standIn.begin(), vol->standIn.end(), components.begin());
    p = vol->standInFolder;
    first = k;
    std::error_code ec;
    // Asking for something inside it is the sign that it is needed.
    if (components.size() > k && !fs::is_directory(p, ec)) host.MakeStandInFolder();
  }

  // Every folder on the way must be there; only the last component may be missing.
  std::string spelled;
  for (size_t i = first; i < components.size(); ++i) {
    const bool last = i + 1 == components.size();
    std::optional<std::string> entry = fw::detail::EntryNamed(p, components[i]);
    if (!entry) {
      if (last) break;
      return nullptr;
    }
    if (last && *entry != components[i]) spelled = std::move(components[i]);
    components[i] = std::move(*entry);
    p /= components[i];
    std::error_code ec;
    if (!last && !fs::is_directory(p, ec)) return nullptr;
  }
  std::string name;
  if (!components.empty()) {
    name = std::move(components.back());
    components.pop_back();
  }
  auto item = std::make_shared<FolderItem>(FolderItem::Key{}, std::move(vol),
                                           std::make_shared<const FolderItem::Components>(std::move(components)),
                                           std::move(name));
  item->spelled_ = std::move(spelled);
  return Ref<FolderItem>(std::move(item));
}

Ref<FolderItem> Volume(int32_t index) {
  if (index != 0) return nullptr;
  return Ref<FolderItem>(std::make_shared<FolderItem>(FolderItem::Key{}, FolderItem::StartupVolume(),
                                                      std::make_shared<const FolderItem::Components>(),
                                                      std::string()));
}

namespace {
// The item of a folder on the machine, named from the startup volume when it lies inside it.
Ref<FolderItem> ItemOfNativeFolder(const fs::path& folder) {
  Host& host = CurrentHost();
  std::error_code ec;
  fs::path root = fs::weakly_canonical(host.StartupVolumeFolder(), ec);
  fs::path full = fs::weakly_canonical(folder, ec);
  fs::path rel = full.lexically_relative(root);
  if (!rel.empty() && *rel.begin() != "..") {
    std::vector<std::string> components;
    for (const auto& part : rel)
      if (part != ".") components.push_back(part.string());
    return Ref<FolderItem>(std::make_shared<FolderItem>(host.StartupVolumeName(), root, std::move(components)));
  }
  return Ref<FolderItem>(std::make_shared<FolderItem>(full.filename().string(), full, std::vector<std::string>{}));
}
}  // namespace

namespace SpecialFolder {
Ref<FolderItem> Temporary() { return ItemOfNativeFolder(CurrentHost().TemporaryFolder()); }
}  // namespace SpecialFolder

Ref<FolderItem> GetApplicationBundleResources() {
  fs::path folder = CurrentHost().ResourcesFolder();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return nullptr;
  return ItemOfNativeFolder(folder);
}
