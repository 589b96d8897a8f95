// The host seam: the machine's own answers, a folder standing for the startup
// volume, and the choice between them.

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <cstdlib>
#include <iostream>

#include "framework/Internal.h"
#include "framework/MachineHost.h"
#include "framework/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace fw::detail {

// Without an application object Qt cannot tell where the program is, so the path comes back empty.
// A program in /opt/app/bin gives /opt/app/Resources.
fs::path ResourcesBesideProgram() {
  // The program lives in bin/ and its pictures in Resources/ beside it.
  if (!QCoreApplication::instance()) return {};
  return fs::path(QCoreApplication::applicationDirPath().toStdString()).parent_path() / "Resources";
}

namespace {
bool HasDisplay() {
  QString platform = QGuiApplication::platformName();
  // The offscreen and minimal platforms show nothing, so a modal box there would wait for a click
  // that cannot come.
  return QApplication::instance() && platform != "offscreen" && platform != "minimal";
}
}  // namespace

void ShowRealMessage(const std::string& text) {
  if (!HasDisplay()) {
    std::cerr << "otf-installer: " << text << std::endl;
    return;
  }
  QMessageBox box;
  box.setIcon(QMessageBox::NoIcon);
  box.setText(fw::detail::ToDisplay(text));
  box.setStandardButtons(QMessageBox::Ok);
  // Runs an event loop of its own and returns only once the box is dismissed.
  box.exec();
}

std::optional<int32_t> VersionFromEnvironment(std::optional<int32_t> fallback) {
  const char* setting = std::getenv("OTF_INSTALLER_SYSV");
  if (!setting) return fallback;
  // The outer optional says whether the text parsed, the inner one is the version. "none" thus
  // returns an empty version here and does not fall back.
  if (auto v = ParseSystemVersionSetting(setting)) return *v;
  std::cerr << "otf-installer: OTF_INSTALLER_SYSV=" << setting
            << " is neither hex such as 0x1070 nor \"none\"; it is ignored" << std::endl;
  return fallback;
}

// A volume's name has to be one path component: a slash or ".." would let the joined path leave
// the parent folder.
bool BadVolumeName(const std::string& name) {
  return name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
}

// The folder in parent that a volume's name stands for, its case matched as
// the Mac's disks match it; nothing when there is no such folder.
std::optional<fs::path> VolumeFolderIn(const fs::path& parent, const std::string& name) {
  auto entry = fw::detail::EntryNamed(parent, name);
  if (!entry) return std::nullopt;
  std::error_code ec;
  // Joined from the entry found, not the name asked for, since the two may differ in case.
  fs::path p = parent / *entry;
  if (fs::is_directory(p, ec)) return p;
  return std::nullopt;
}

}  // namespace fw::detail

namespace {
std::shared_ptr<Host>& Current() { return fw::detail::State().host; }
}  // namespace

// CurrentHost is called only to fill the slot. The returned pointer shares ownership, so a
// worker's host outlives a SetHost made meanwhile.
std::shared_ptr<Host> fw::detail::SharedHost() {
  CurrentHost();
  return Current();
}

using namespace fw::detail;

struct FolderHost::Temp {
  std::unique_ptr<fw::detail::LockedTemporary> dir;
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

// Made on first use and then kept. A failure gives an empty path, and the next call tries again.
fs::path FolderHost::TemporaryFolder() {
  if (!temp_->dir) temp_->dir = MakeTemporary(root_ / "tmp");
  return temp_->dir ? temp_->dir->folder : fs::path();
}

void FolderHost::RemoveTemporaryFolder() { temp_->dir.reset(); }
std::optional<int32_t> FolderHost::SystemVersion() const { return version_; }

void FolderHost::ShowMessage(const std::string& text) {
  if (answer_) answer_(text);
  else ShowRealMessage(text);
}

fs::path FolderHost::ResourcesFolder() const { return resources_.empty() ? ResourcesBesideProgram() : resources_; }

// The reference holds only until SetHost replaces the host, unless a SharedHost pointer keeps it
// alive.
Host& CurrentHost() {
  if (!Current()) Current() = MakeDefaultHost();
  return *Current();
}

void SetHost(std::unique_ptr<Host> host) {
  // Done explicitly, as a worker still holding the old host would put off its destructor.
  if (Current()) Current()->RemoveTemporaryFolder();
  Current() = std::move(host);
}

std::unique_ptr<Host> MakeDefaultHost() {
  const char* root = std::getenv("OTF_INSTALLER_ROOT");
  // A variable set to nothing counts as unset. The root is made absolute so that a later change of
  // working directory cannot move it.
  if (root && *root) {
    return std::make_unique<FolderHost>(fs::absolute(root), VersionFromEnvironment(0x1070), fs::path());
  }
  return fw::detail::MakeMachineHost();
}

std::optional<std::optional<int32_t>> ParseSystemVersionSetting(const std::string& text) {
  // Made in place: a copy of an empty optional reads its unset value, as GCC sees it.
  if (text == "none") return std::optional<std::optional<int32_t>>(std::in_place);
  std::string digits = text;
  // A bare "0x" keeps its prefix and then fails on the x.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
  // Eight hex digits just fill 32 bits, so v cannot overflow.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  uint32_t v = 0;
  for (char c : digits) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    // For 0x1070, v goes 1, 16, 263, 4208.
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return std::optional<int32_t>(static_cast<int32_t>(v));
}
