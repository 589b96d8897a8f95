#include "framework/FolderIndex.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/CaseFold.h"

namespace fs = std::filesystem;

namespace fw::detail::FolderIndex {

namespace {

// What tells a folder from itself changed: its identity and its times.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

std::optional<Stamp> StampOf(const fs::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

struct Index {
  Stamp stamp;
  // Each folded name's entries, the least in byte order first.
  std::unordered_map<std::string, std::vector<std::string>> names;
};

// A run looks up names in a handful of folders: the disc's, the temporary
// folder and the fonts folder. More than that and the oldest are let go.
constexpr size_t kFolders = 8;

struct Indexes {
  std::mutex mutex;
  std::map<fs::path, Index> folders;
};
Indexes& All() {
  static auto* all = new Indexes;  // never destroyed: a late worker may still look
  return *all;
}

void Add(Index& index, const std::string& name) {
  auto& entries = index.names[CaseFold::Folded(name)];
  auto at = std::lower_bound(entries.begin(), entries.end(), name);
  if (at == entries.end() || *at != name) entries.insert(at, name);
}

void Remove(Index& index, const std::string& name) {
  auto it = index.names.find(CaseFold::Folded(name));
  if (it == index.names.end()) return;
  std::erase(it->second, name);
  if (it->second.empty()) index.names.erase(it);
}

Index List(const fs::path& folder, const Stamp& stamp) {
  Index index{stamp, {}};
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      Add(index, std::string(n));
    }
    ::closedir(dir);
  }
  return index;
}

// After a change of this run's own: the index takes the folder's new stamp,
// unless it was out of date already.
template <class Change>
void Note(const fs::path& folder, Change change) {
  Indexes& all = All();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto it = all.folders.find(folder);
  if (it == all.folders.end()) return;
  change(it->second);
  if (auto stamp = StampOf(folder)) it->second.stamp = *stamp;
  else all.folders.erase(it);
}

}  // namespace

std::optional<std::string> Variant(const fs::path& folder, const std::string& name) {
  const std::optional<Stamp> stamp = StampOf(folder);
  if (!stamp) return std::nullopt;
  Indexes& all = All();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto it = all.folders.find(folder);
  const bool fresh = it == all.folders.end() || !(it->second.stamp == *stamp);
  if (fresh) {
    if (it == all.folders.end() && all.folders.size() >= kFolders) all.folders.clear();
    it = all.folders.insert_or_assign(folder, List(folder, *stamp)).first;
  }
  const std::string key = CaseFold::Folded(name);
  auto found = it->second.names.find(key);
  if (found == it->second.names.end()) return std::nullopt;
  struct stat st {};
  if (fresh || ::lstat((folder / found->second.front()).c_str(), &st) == 0) return found->second.front();
  // Gone behind the folder's back, within the same tick of its clock: list it again.
  it->second = List(folder, *stamp);
  found = it->second.names.find(key);
  if (found == it->second.names.end()) return std::nullopt;
  return found->second.front();
}

void Placed(const fs::path& folder, const std::string& name, const std::string& replaced) {
  Note(folder, [&](Index& index) {
    Add(index, name);
    if (!replaced.empty()) Remove(index, replaced);
  });
}

void Removed(const fs::path& folder, const std::string& name) {
  Note(folder, [&](Index& index) { Remove(index, name); });
}

}  // namespace fw::detail::FolderIndex
