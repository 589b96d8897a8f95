// The host seam: the machine's own answers, a folder standing for the startup
// volume, and the choice between them.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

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

// The machine itself: the root file system as the startup volume, volumes
// found in the mount table by the last component of their mount point.
class MachineHost : public Host {
 public:
  std::string StartupVolumeName() const override {
    QString name = QStorageInfo::root().name();
    name.replace(':', ' ');
    return name.trimmed().isEmpty() ? FolderHost::kStartupName : name.toStdString();
  }
  fs::path StartupVolumeFolder() const override { return "/"; }

  std::optional<fs::path> MountedVolume(const std::string& name) const override {
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    // Removable discs land at /media/USER/NAME or /run/media/USER/NAME on Linux, /Volumes/NAME on macOS.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
      if (!v.isValid() || !v.isReady()) continue;
      if (QDir(v.rootPath()).dirName().toStdString() == name) return fs::path(v.rootPath().toStdString());
    }
    std::error_code ec;
    fs::path volumes = fs::path("/Volumes") / name;
    if (fs::is_directory(volumes, ec)) return volumes;
    return std::nullopt;
  }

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
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
  std::error_code ec;
  fs::path p = root_ / "Volumes" / name;
  if (fs::is_directory(p, ec)) return p;
  return std::nullopt;
}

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
