// Classic paths resolved on the host's file system, names matched as the
// Mac's disks match them.

#include "framework/ClassicPath.h"

#include <sys/stat.h>

#include <algorithm>

#include "framework/CaseFold.h"
#include "framework/FolderIndex.h"
#include "framework/Internal.h"
#include "framework/Worker.h"

namespace fs = std::filesystem;

namespace fw::detail {

// A component that could step out of its folder, or that is no name at all.
bool BadComponent(const std::string& c) {
  return c.empty() || c == "." || c == ".." || c.find('/') != std::string::npos ||
         c.find('\0') != std::string::npos;
}

std::optional<std::string> EntryNamed(const fs::path& folder, const std::string& name) {
  struct stat st {};
  if (::lstat((folder / name).c_str(), &st) == 0) return name;
  return FolderIndex::Variant(folder, name);
}

}  // namespace fw::detail

Ref<FolderItem> GetFolderItem(const std::string& path, int32_t pathType) {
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
    if (fw::detail::BadComponent(c)) return nullptr;

  // The look-ups wait on drives: they run on a worker while this thread yields.
  return fw::detail::OffThread([hostNow = fw::detail::SharedHost(), volume = std::move(volume),
                                components = std::move(components)]() mutable -> Ref<FolderItem> {
    Host& host = *hostNow;
    const std::string startup = host.StartupVolumeName();
    std::shared_ptr<const FolderItem::Volume> vol;
    if (volume == startup) {
      vol = FolderItem::StartupVolume(host);
    } else if (auto mounted = host.MountedVolume(volume)) {
      vol = std::make_shared<const FolderItem::Volume>(FolderItem::Volume{volume, *mounted, {}, {}});
    } else if (CaseFold::Same(volume, startup)) {
      vol = FolderItem::StartupVolume(host);
    } else {
      return nullptr;
    }

    fs::path p = vol->folder;
    size_t first = 0;
    const size_t k = vol->standIn.size();
    bool inStandIn = k > 0 && components.size() >= k;
    for (size_t i = 0; inStandIn && i < k; ++i) inStandIn = CaseFold::Same(components[i], vol->standIn[i]);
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
  });
}
