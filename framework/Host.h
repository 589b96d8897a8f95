#pragma once
// The one seam through which the framework asks the machine what it would
// otherwise decide itself: where volumes are, the temporary folder, the system
// version, how a message box is answered. Tests put a FolderHost in its place.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Host {
 public:
  virtual ~Host() = default;

  // The startup volume: its name (the first component of its classic paths)
  // and the folder that stands for it.
  virtual std::string StartupVolumeName() const = 0;
  virtual std::filesystem::path StartupVolumeFolder() const = 0;

  // Where the volume of that name is mounted, or nothing when none is. A
  // volume whose name matches only ignoring ASCII case counts when none has
  // exactly that name.
  virtual std::optional<std::filesystem::path> MountedVolume(const std::string& name) const = 0;

  // A folder of the startup volume that lies elsewhere on the machine: the
  // classic components that name it on the startup volume (such as Library,
  // Fonts) and the native folder that stands for it.
  struct StandIn {
    std::vector<std::string> components;
    std::filesystem::path folder;
  };
  // None unless the host says so: every folder of the startup volume then lies
  // inside StartupVolumeFolder.
  virtual std::optional<StandIn> StandInFolder() const { return std::nullopt; }
  // Makes the stand-in folder when it is missing and something inside it is
  // asked for; does nothing by default.
  virtual void MakeStandInFolder() {}

  // A folder private to this run (new, unique, mode 0700), inside the startup
  // volume's folder so that a classic path reaches it. Made on first use;
  // RemoveTemporaryFolder removes it with everything in it.
  virtual std::filesystem::path TemporaryFolder() = 0;
  virtual void RemoveTemporaryFolder() = 0;

  // The answer to the Gestalt selector "sysv", or nothing when there is none.
  virtual std::optional<int32_t> SystemVersion() const = 0;

  // Shows text in a modal message box and returns once it has been dismissed.
  virtual void ShowMessage(const std::string& text) = 0;

  // The folder the application reads its pictures from.
  virtual std::filesystem::path ResourcesFolder() const = 0;
};

// A host whose startup volume is a plain folder: its Volumes/ subfolders are
// the only mounted volumes (a name in another case finds one where none
// matches exactly) and its tmp/ holds the temporary folder. Used for the demo,
// for runs of the real program on a prepared folder, and by tests.
class FolderHost : public Host {
 public:
  using MessageAnswer = std::function<void(const std::string& text)>;

  // An empty answer shows the message in a real message box.
  FolderHost(std::filesystem::path root, std::optional<int32_t> systemVersion,
             std::filesystem::path resources, MessageAnswer answer = {});
  ~FolderHost() override;

  std::string StartupVolumeName() const override;
  std::filesystem::path StartupVolumeFolder() const override;
  std::optional<std::filesystem::path> MountedVolume(const std::string& name) const override;
  std::filesystem::path TemporaryFolder() override;
  void RemoveTemporaryFolder() override;
  std::optional<int32_t> SystemVersion() const override;
  void ShowMessage(const std::string& text) override;
  std::filesystem::path ResourcesFolder() const override;

  void SetSystemVersion(std::optional<int32_t> v) { version_ = v; }
  void SetResourcesFolder(std::filesystem::path p) { resources_ = std::move(p); }
  void SetMessageAnswer(MessageAnswer a) { answer_ = std::move(a); }

  // The name the startup volume goes by.
  static constexpr const char* kStartupName = "Macintosh HD";

 private:
  std::filesystem::path root_;
  std::optional<int32_t> version_;
  std::filesystem::path resources_;
  MessageAnswer answer_;
  struct Temp;
  std::unique_ptr<Temp> temp_;
};

// The host the framework uses now. Until SetHost is called it is the machine's
// own: the root file system as the startup volume, discs found in the mount
// table, on Linux the fonts folder that fontconfig reads standing for the
// startup volume's Library:Fonts, "sysv" answered with 0x1070, real message
// boxes; the environment settings OTF_INSTALLER_ROOT (a folder standing for
// the startup volume) and OTF_INSTALLER_SYSV (hex such as 0x1070, or "none")
// override it.
Host& CurrentHost();
void SetHost(std::unique_ptr<Host> host);
// The host chosen from the environment, as the program starts with it.
std::unique_ptr<Host> MakeDefaultHost();
// Reads OTF_INSTALLER_SYSV's form: hex with or without 0x, or "none".
// Gives the outer nothing when the text is malformed.
std::optional<std::optional<int32_t>> ParseSystemVersionSetting(const std::string& text);
