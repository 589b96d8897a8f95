// Folder items on the host's file system, the special folders and pictures.

#include "framework/FolderItem.h"

#include <QImageReader>
#include <QString>

#include <dirent.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "framework/Copy.h"
#include "framework/FolderIndex.h"
#include "framework/Internal.h"
#include "framework/Worker.h"

namespace fs = std::filesystem;

struct FolderItem::Listing {
  std::shared_ptr<const Components> folder;  // the listed folder's own components
  // The names as the folder was read, each followed by a NUL, and where each
  // begins. The items are made only when asked for: a caller that looks at
  // the names of many makes few.
  std::string names;
  std::vector<uint32_t> starts;
  mutable std::vector<Ref<FolderItem>> items;  // made on first ask, then kept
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

// Every look at the file system below runs on a worker while this thread
// yields: a drive that spins up or a network folder that hangs never holds the
// windows.

bool FolderItem::Exists() const {
  return fw::detail::OffThread([path = NativePath()] {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  });
}

bool FolderItem::Directory() const {
  return fw::detail::OffThread([path = NativePath()] {
    std::error_code ec;
    return fs::is_directory(path, ec);
  });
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
  return fw::detail::OffThread([path = NativePath()] {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? int64_t{0} : static_cast<int64_t>(size);
  });
}

void FolderItem::ListOnce() const {
  if (listing_) return;
  auto components = std::make_shared<const Components>(AllComponents());
  listing_ = fw::detail::OffThread([components, path = NativePath()] {
    auto listing = std::make_shared<Listing>();
    listing->folder = components;
    // An unreadable folder, or one that is not there, lists nothing.
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        listing->starts.push_back(static_cast<uint32_t>(listing->names.size()));
        listing->names.append(e->d_name, std::strlen(e->d_name) + 1);
      }
      ::closedir(dir);
    }
    listing->items.resize(listing->starts.size());
    return std::shared_ptr<const Listing>(std::move(listing));
  });
}

int32_t FolderItem::Count() const {
  ListOnce();
  return static_cast<int32_t>(listing_->starts.size());
}

std::string_view FolderItem::ItemName(int32_t k) const {
  ListOnce();
  if (k < 1 || k > static_cast<int32_t>(listing_->starts.size())) return {};
  return std::string_view(listing_->names.data() + listing_->starts[static_cast<size_t>(k - 1)]);
}

const Ref<FolderItem>& FolderItem::Item(int32_t k) const {
  static const Ref<FolderItem> nil;
  ListOnce();
  if (k < 1 || k > static_cast<int32_t>(listing_->items.size())) return nil;
  Ref<FolderItem>& item = listing_->items[static_cast<size_t>(k - 1)];
  if (!item)
    item = Ref<FolderItem>(std::make_shared<FolderItem>(Key{}, volume_, listing_->folder, std::string(ItemName(k))));
  return item;
}

Ref<FolderItem> FolderItem::Child(const std::string& name) const {
  if (fw::detail::BadComponent(name)) return nullptr;
  auto folder = listing_ ? listing_->folder : std::make_shared<const Components>(AllComponents());
  return Ref<FolderItem>(std::make_shared<FolderItem>(Key{}, volume_, std::move(folder), name));
}

void FolderItem::CopyFileTo(const Ref<FolderItem>& destination) {
  FolderItem& dest = *destination;  // nil raises
  lastError_ = kFileNoError;
  const fs::path destPath = dest.NativePath();
  // A destination that is a symbolic link is the name to replace, never a
  // folder to enter. A copy into the run's temporary folder is scratch that a
  // power cut may lose: it need not wait for the disk.
  struct Where {
    bool intoFolder, scratch;
  };
  const Where where = fw::detail::OffThread([destPath, host = fw::detail::SharedHost()] {
    std::error_code ec;
    const bool into = fs::is_directory(fs::symlink_status(destPath, ec));
    const fs::path folder = fs::weakly_canonical(into ? destPath : destPath.parent_path(), ec);
    return Where{into, folder == fs::weakly_canonical(host->TemporaryFolder(), ec)};
  });
  const bool intoFolder = where.intoFolder;
  // The copy takes the name as the path spelled it: a name found in another
  // case is replaced by the copy, as on a disk that ignores case.
  const fs::path target =
      intoFolder ? destPath / SpelledName() : destPath.parent_path() / dest.SpelledName();
  fw::detail::CopyOrder order;
  order.sourceVolume = NativeBase(order.source);
  order.folder = target.parent_path();
  order.targetName = target.filename().string();
  if (!intoFolder && dest.SpelledName() != dest.Name()) order.replaced = dest.Name();
  order.durable = !where.scratch;
  const bool replaces = !order.replaced.empty();
  try {
    lastError_ = fw::detail::CopyFile(std::move(order));
  } catch (...) {
    lastError_ = kFileAbandoned;
    throw;
  }
  if (lastError_ == kFileNoError && replaces) {
    // The item now names what the copy placed, as it would on a disk that ignores case.
    dest.name_ = dest.spelled_;
    dest.spelled_.clear();
  }
}

void FolderItem::Delete() {
  lastError_ = fw::detail::OffThread([path = NativePath()] {
    std::error_code ec;
    if (fs::remove(path, ec)) fw::detail::FolderIndex::Removed(path.parent_path(), path.filename().string());
    return !ec ? int32_t{kFileNoError} : ec.value() == ENOENT ? int32_t{kFileNotFound} : fw::detail::DestinationError(ec.value());
  });
}

Ref<Picture> FolderItem::OpenAsPicture() const {
  QImage image = fw::detail::OffThread([path = NativePath()] {
    QImageReader reader(QString::fromStdString(path.string()));
    return reader.read();
  });
  if (image.isNull()) return nullptr;
  auto impl = std::make_unique<Picture::Impl>();
  impl->image = std::move(image);
  return Ref<Picture>(std::make_shared<Picture>(std::move(impl)));
}

Picture::Picture(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
Picture::~Picture() = default;
int32_t Picture::Width() const { return d_->image.width(); }
int32_t Picture::Height() const { return d_->image.height(); }

std::shared_ptr<const FolderItem::Volume> FolderItem::StartupVolume(Host& host) {
  auto v = std::make_shared<Volume>(Volume{host.StartupVolumeName(), host.StartupVolumeFolder(), {}, {}});
  if (auto standIn = host.StandInFolder(); standIn && !standIn->components.empty()) {
    v->standIn = std::move(standIn->components);
    v->standInFolder = std::move(standIn->folder);
  }
  return v;
}

Ref<FolderItem> Volume(int32_t index) {
  if (index != 0) return nullptr;
  return fw::detail::OffThread([host = fw::detail::SharedHost()] {
    return Ref<FolderItem>(std::make_shared<FolderItem>(FolderItem::Key{}, FolderItem::StartupVolume(*host),
                                                        std::make_shared<const FolderItem::Components>(),
                                                        std::string()));
  });
}

namespace {
// The item of a folder on the machine, named from the startup volume when it lies inside it.
Ref<FolderItem> ItemOfNativeFolder(Host& host, const fs::path& folder) {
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
Ref<FolderItem> Temporary() {
  return fw::detail::OffThread(
      [host = fw::detail::SharedHost()] { return ItemOfNativeFolder(*host, host->TemporaryFolder()); });
}
}  // namespace SpecialFolder

Ref<FolderItem> GetApplicationBundleResources() {
  return fw::detail::OffThread([host = fw::detail::SharedHost(), folder = CurrentHost().ResourcesFolder()]() -> Ref<FolderItem> {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return nullptr;
    return ItemOfNativeFolder(*host, folder);
  });
}
