// The host seam: the machine's own answers, a folder standing for the startup
// volume, and the choice between them.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTemporaryDir>

#ifdef __linux__
#include <libmount.h>
#endif
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>

#include "framework/Internal.h"

namespace fs = std::filesystem;

namespace {

fs::path ResourcesBesideProgram() {
  // The program lives in bin/ and its pictures in Resources/ beside it.
  if (!QCoreApplication::instance()) return {};
  return fs::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / "Resources";
}

bool HasDisplay() {
  QString platform = QGuiApplication::platformName();
  return QApplication::instance() && platform != "offscreen" && platform != "minimal";
}

void ShowRealMessage(const std::string& text) {
  if (!HasDisplay()) {
    std::cerr << "otf-installer: " << text << std::endl;
    return;
  }
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setText(fw::detail::ToDisplay(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

// A run's temporary folder, locked for as long as the run lives so that a
// later run can tell it from one left by a run that was killed.
struct LockedTemporary {
  explicit LockedTemporary(const QString& pattern) : dir(pattern) {}
  ~LockedTemporary() {
    dir.remove();
    if (lock >= 0) ::close(lock);
  }
  QTemporaryDir dir;
  int lock = -1;
};

constexpr const char kTemporaryPrefix[] = "otf-installer-";

// Removes the temporary folders of this user's runs that are gone: those whose
// lock nobody holds. Links are never followed, neither to the folders nor in them.
void SweepTemporaries(const fs::path& parent) {
  std::error_code ec;
  const uid_t me = ::geteuid();
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.size() != prefix + 6 || name.compare(0, prefix, kTemporaryPrefix) != 0 ||
        !std::all_of(name.begin() + prefix, name.end(), [](unsigned char c) { return std::isalnum(c); }))
      continue;
    int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
    ::close(fd);
  }
}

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

std::optional<int32_t> VersionFromEnvironment(std::optional<int32_t> fallback) {
  const char* setting = std::getenv("OTF_INSTALLER_SYSV");
  if (!setting) return fallback;
  if (auto v = ParseSystemVersionSetting(setting)) return *v;
  std::cerr << "otf-installer: OTF_INSTALLER_SYSV=" << setting
            << " is neither hex such as 0x1070 nor \"none\"; it is ignored" << std::endl;
  return fallback;
}

bool BadVolumeName(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

// The folder in parent that a volume's name stands for, its case matched as
// the Mac's disks match it; nothing when there is no such folder.
std::optional<fs::path> VolumeFolderIn(const fs::path& parent, const std::string& name) {
  auto entry = fw::detail::EntryNamed(parent, name);
  if (!entry) return std::nullopt;
  std::error_code ec;
  fs::path p = parent / *entry;
  if (fs::is_directory(p, ec)) return p;
  return std::nullopt;
}

// The folder fontconfig reads for the user who runs the program: the machine's
// local fonts for root, the user's own data folder's fonts otherwise; nothing
// for a user without a home folder.
std::optional<fs::path> UserFontsFolder() {
  if (::geteuid() == 0) return fs::path("/usr/local/share/fonts");
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && fs::path(data).is_absolute()) return fs::path(data) / "fonts";
  const char* home = std::getenv("HOME");
  fs::path base = home && fs::path(home).is_absolute() ? fs::path(home) : fs::path();
  if (base.empty())
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) base = pw->pw_dir;
  if (!base.is_absolute()) return std::nullopt;
  return base / ".local" / "share" / "fonts";
}

// Makes a folder and the parents it lacks, each readable by everyone whatever the umask.
void MakeFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path p = folder; p.has_relative_path(); p = p.parent_path()) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) != 0) {
      if (errno == EEXIST) continue;
      return;
    }
    ::chmod(it->c_str(), 0755);
  }
}

// The machine itself: the root file system as the startup volume, volumes
// found in the mount table by label or by the last component of their mount
// point, and on Linux the fonts folder that fontconfig reads standing for the
// startup volume's Library:Fonts.
class MachineHost : public Host {
 public:
  std::string StartupVolumeName() const override {
    QString name = QStorageInfo::root().name();
    name.replace(':', ' ');
    return name.trimmed().isEmpty() ? FolderHost::kStartupName : name.toStdString();
  }
  fs::path StartupVolumeFolder() const override { return "/"; }

  std::optional<fs::path> MountedVolume(const std::string& name) const override {
    if (BadVolumeName(name)) return std::nullopt;
#ifdef __linux__
    // Discs and images land at /media/USER/NAME, /run/media/USER/NAME, or wherever FUSE put them.
    if (auto mounted = fw::detail::VolumeInMountTable(name, {}, "/dev/disk/by-label")) return mounted;
#endif
    // Where macOS mounts every volume.
    return VolumeFolderIn("/Volumes", name);
  }

#ifndef __APPLE__
  std::optional<StandIn> StandInFolder() const override {
    if (auto fonts = UserFontsFolder()) return StandIn{{"Library", "Fonts"}, *fonts};
    return std::nullopt;
  }
  void MakeStandInFolder() override {
    if (auto fonts = UserFontsFolder()) MakeFolders(*fonts);
  }
#endif

  fs::path TemporaryFolder() override {
    if (!temp_) temp_ = MakeTemporary(QDir::tempPath().toStdString());
    return temp_ ? fs::path(temp_->dir.path().toStdString()) : fs::path();
  }
  void RemoveTemporaryFolder() override { temp_.reset(); }

  std::optional<int32_t> SystemVersion() const override { return version_; }
  void ShowMessage(const std::string& text) override { ShowRealMessage(text); }
  fs::path ResourcesFolder() const override { return ResourcesBesideProgram(); }

 private:
  // This layer offers what the program needs of Mac OS X 10.7.
  std::optional<int32_t> version_ = VersionFromEnvironment(0x1070);
  std::unique_ptr<LockedTemporary> temp_;
};

std::unique_ptr<Host>& Current() { return fw::detail::State().host; }

}  // namespace

struct FolderHost::Temp {
  std::unique_ptr<LockedTemporary> dir;
};

FolderHost::FolderHost(fs::path root, std::optional<int32_t> systemVersion, fs::path resources, MessageAnswer answer)
    : root_(std::move(root)), version_(systemVersion), resources_(std::move(resources)), answer_(std::move(answer)),
      temp_(std::make_unique<Temp>()) {}

FolderHost::~FolderHost() = default;

std::string FolderHost::StartupVolumeName() const { return kStartupName; }
fs::path FolderHost::StartupVolumeFolder() const { return root_; }

std::optional<fs::path> FolderHost::MountedVolume(const std::string& name) const {
  if (BadVolumeName(name)) return std::nullopt;
  return VolumeFolderIn(root_ / "Volumes", name);
}

#ifdef __linux__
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
    for (const std::string& n : names) {
      if (n.empty()) continue;
      if (n == name) return fs::path(target);
      if (SameIgnoringCase(n, name) && (!folded || n < foldedName)) {
        folded = fs::path(target);
        foldedName = n;
      }
    }
  }
  return folded;
}

}  // namespace fw::detail
#endif

fs::path FolderHost::TemporaryFolder() {
  if (!temp_->dir) temp_->dir = MakeTemporary(root_ / "tmp");
  return temp_->dir ? fs::path(temp_->dir->dir.path().toStdString()) : fs::path();
}

void FolderHost::RemoveTemporaryFolder() { temp_->dir.reset(); }
std::optional<int32_t> FolderHost::SystemVersion() const { return version_; }

void FolderHost::ShowMessage(const std::string& text) {
  if (answer_) answer_(text);
  else ShowRealMessage(text);
}

fs::path FolderHost::ResourcesFolder() const { return resources_.empty() ? ResourcesBesideProgram() : resources_; }

Host& CurrentHost() {
  if (!Current()) Current() = MakeDefaultHost();
  return *Current();
}

void SetHost(std::unique_ptr<Host> host) {
  if (Current()) Current()->RemoveTemporaryFolder();
  Current() = std::move(host);
}

std::unique_ptr<Host> MakeDefaultHost() {
  const char* root = std::getenv("OTF_INSTALLER_ROOT");
  if (root && *root) {
    return std::make_unique<FolderHost>(fs::absolute(root), VersionFromEnvironment(0x1070), fs::path());
  }
  return std::make_unique<MachineHost>();
}

std::optional<std::optional<int32_t>> ParseSystemVersionSetting(const std::string& text) {
  if (text == "none") return std::optional<int32_t>{};
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : digits) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return std::optional<int32_t>(static_cast<int32_t>(v));
}
