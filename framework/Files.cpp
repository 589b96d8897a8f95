// Folder items on the host's file system, classic paths, special folders and pictures.

#include <QImageReader>
#include <QString>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <system_error>

#include "framework/Internal.h"

namespace fs = std::filesystem;

namespace {

// A component that could step out of its folder, or that is no name at all.
bool BadComponent(const std::string& c) {
  return c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
         c.find('\0') != std::string::npos;
}

int32_t ErrorOf(int err) {
  switch (err) {
    case 0: return kFileNoError;
    case ENOENT: case ENOTDIR: return kFileNotFound;
    case EACCES: case EPERM: case EROFS: return kFileAccessDenied;
    case ENOSPC: case EDQUOT: case EFBIG: return kFileDiskFull;
    case EISDIR: case ENOTEMPTY: case EEXIST: return kFileInTheWay;
    default: return kFileIOError;
  }
}

// Closes a descriptor and removes a half-made file unless it was put in place.
class PartFile {
 public:
  ~PartFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
  int fd = -1;
  std::string name;  // the visible name of the part file, when it has one
};

std::string RandomSuffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (int i = 0; i < 10; ++i) s += digits[rng() % 36];
  return s;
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

fs::path FolderItem::NativePath() const {
  const Volume& v = *volume_;
  const Components& folder = *folder_;
  // Inside the stand-in folder the path starts from the native folder in its place.
  const size_t k = v.standIn.size();
  bool inStandIn = k > 0 && folder.size() + (name_.empty() ? 0 : 1) >= k;
  for (size_t i = 0; inStandIn && i < k; ++i) inStandIn = (i < folder.size() ? folder[i] : name_) == v.standIn[i];
  fs::path p = inStandIn ? v.standInFolder : v.folder;
  for (size_t i = inStandIn ? k : 0; i < folder.size(); ++i) p /= folder[i];
  if (!name_.empty() && !(inStandIn && folder.size() < k)) p /= name_;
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
  const fs::path source = NativePath();
  // A destination that is a symbolic link is the name to replace, never a folder to enter.
  std::error_code ec;
  const bool intoFolder = fs::is_directory(fs::symlink_status(dest.NativePath(), ec));
  const fs::path target = intoFolder ? dest.NativePath() / Name() : dest.NativePath();
  const fs::path folder = target.parent_path();

  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    lastError_ = ErrorOf(errno);
    return;
  }
  PartFile input;
  input.fd = in;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    lastError_ = S_ISDIR(st.st_mode) ? kFileInTheWay : kFileIOError;
    return;
  }

  // The copy is written where nobody sees it and put in place whole at the end.
  PartFile part;
#ifdef O_TMPFILE
  part.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
#endif
  bool unnamed = part.fd >= 0;
  if (!unnamed) {
    for (int tries = 0; tries < 20 && part.fd < 0; ++tries) {
      std::string name = (folder / ("." + target.filename().string() + "." + RandomSuffix() + ".part")).string();
      part.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (part.fd >= 0) part.name = name;
      else if (errno != EEXIST) break;
    }
    if (part.fd < 0) {
      lastError_ = ErrorOf(errno);
      return;
    }
  }

  // The kernel copies the data itself where it can, as cp does; the chunks
  // leave room for a yield, so windows keep painting during a long copy.
  constexpr size_t kChunk = 1024 * 1024;
  bool inKernel = true;
  std::vector<char> buffer;
  try {
    for (;;) {
      ssize_t n;
      if (inKernel) {
        n = ::copy_file_range(in, nullptr, part.fd, nullptr, kChunk, 0);
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
          inKernel = false;
          continue;
        }
        if (n < 0) {
          if (errno == EINTR) continue;
          lastError_ = ErrorOf(errno);
          return;
        }
      } else {
        if (buffer.empty()) buffer.resize(kChunk);
        n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
          if (errno == EINTR) continue;
          lastError_ = kFileIOError;
          return;
        }
        for (ssize_t done = 0; done < n;) {
          ssize_t w = ::write(part.fd, buffer.data() + done, static_cast<size_t>(n - done));
          if (w < 0) {
            if (errno == EINTR) continue;
            lastError_ = ErrorOf(errno);
            return;
          }
          done += w;
        }
      }
      if (n == 0) break;
      Yield();
    }
  } catch (const Abandoned&) {
    lastError_ = kFileAbandoned;
    throw;
  }
  if (::fchmod(part.fd, 0644) != 0) {
    lastError_ = ErrorOf(errno);
    return;
  }

  if (unnamed) {
    // Give the unnamed file a hidden name beside the target, then rename it over the target.
    std::string proc = "/proc/self/fd/" + std::to_string(part.fd);
    for (int tries = 0; tries < 20 && part.name.empty(); ++tries) {
      std::string name = (folder / ("." + target.filename().string() + "." + RandomSuffix() + ".part")).string();
      if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) part.name = name;
      else if (errno != EEXIST) {
        lastError_ = ErrorOf(errno);
        return;
      }
    }
    if (part.name.empty()) {
      lastError_ = kFileIOError;
      return;
    }
  }
  // rename replaces a file or a symbolic link standing at the target, never what a link points to.
  if (::rename(part.name.c_str(), target.c_str()) != 0) {
    lastError_ = ErrorOf(errno);
    return;
  }
  part.name.clear();
}

void FolderItem::Delete() {
  std::error_code ec;
  fs::remove(NativePath(), ec);
  lastError_ = ec ? ErrorOf(ec.value()) : kFileNoError;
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
