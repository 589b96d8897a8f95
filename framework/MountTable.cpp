#include "framework/MountTable.h"

#include <fcntl.h>
#include <libmount.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <memory>
#include <string_view>
#include <system_error>

#include "framework/CaseFold.h"

namespace fs = std::filesystem;

namespace {

// A label as udev writes it in a link's name: unsafe bytes as \xHH.
std::string UnescapeUdev(const std::string& s) {
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) && hex(s[i + 3])) {
      out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Each labelled device, by its path, from the links udev keeps.
std::map<fs::path, std::string> LabelsOfDevices(const fs::path& byLabel) {
  std::map<fs::path, std::string> labels;
  std::error_code ec;
  for (fs::directory_iterator it(byLabel, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path target = fs::read_symlink(it->path(), ec);
    if (ec) {
      ec.clear();
      continue;
    }
    if (target.is_relative()) target = byLabel / target;
    labels.emplace(fs::weakly_canonical(target, ec), UnescapeUdev(it->path().filename().string()));
    ec.clear();
  }
  return labels;
}

}  // namespace

namespace fw::detail {

std::optional<fs::path> VolumeInMountTable(const std::string& name, const fs::path& table, const fs::path& byLabel) {
  std::unique_ptr<libmnt_table, void (*)(libmnt_table*)> tb(mnt_new_table(), mnt_unref_table);
  std::unique_ptr<libmnt_iter, void (*)(libmnt_iter*)> it(mnt_new_iter(MNT_ITER_FORWARD), mnt_free_iter);
  if (!tb || !it || mnt_table_parse_mtab(tb.get(), table.empty() ? nullptr : table.c_str()) != 0) return std::nullopt;

  std::optional<std::map<fs::path, std::string>> labels;  // read once a device needs it
  std::optional<fs::path> folded;
  std::string foldedName;
  libmnt_fs* fs = nullptr;
  while (mnt_table_next_fs(tb.get(), it.get(), &fs) == 0) {
    const char* target = mnt_fs_get_target(fs);
    if (!target || target[0] != '/') continue;
    std::string names[2] = {fs::path(target).filename().string(), {}};
    // Only a device's path is looked at: any other source could lie on a file system that hangs.
    const char* source = mnt_fs_get_srcpath(fs);
    if (source && std::string_view(source).starts_with("/dev/")) {
      if (!labels) labels = LabelsOfDevices(byLabel);
      std::error_code ec;
      if (auto l = labels->find(fs::weakly_canonical(source, ec)); l != labels->end()) names[1] = l->second;
    }
    bool exact = false;
    const std::string* variant = nullptr;  // the least of its names that match only ignoring case
    for (const std::string& n : names) {
      if (n.empty()) continue;
      if (n == name) exact = true;
      else if (CaseFold::Same(n, name) && (!variant || n < *variant)) variant = &n;
    }
    if (!exact && !(variant && (!folded || *variant < foldedName))) continue;
    // A mount this user may not enter stands for nothing, and the next one is tried: root is
    // refused a user's FUSE mount made without allow_other. The kernel is asked, as it alone
    // knows; for a FUSE mount that may wait on its server.
    if (::faccessat(AT_FDCWD, target, X_OK, AT_EACCESS) != 0) continue;
    if (exact) return fs::path(target);
    folded = fs::path(target);
    foldedName = *variant;
  }
  return folded;
}

}  // namespace fw::detail
