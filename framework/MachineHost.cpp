#include "framework/MachineHost.h"

#include <QDir>
#include <QStorageInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "framework/MountTable.h"
#include "framework/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace fw::detail {

namespace {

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

// The machine's own answers.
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
    if (auto mounted = VolumeInMountTable(name, {}, "/dev/disk/by-label")) return mounted;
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
    return temp_ ? temp_->folder : fs::path();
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

}  // namespace

std::unique_ptr<Host> MakeMachineHost() { return std::make_unique<MachineHost>(); }

}  // namespace fw::detail
