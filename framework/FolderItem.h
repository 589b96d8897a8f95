#pragma once
// Folder items, the special folders and pictures.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Ref.h"

class Host;

// A picture read from a file.
class Picture {
 public:
  ~Picture();
  int32_t Width() const;
  int32_t Height() const;
  struct Impl;
  const Impl& impl() const { return *d_; }
  explicit Picture(std::unique_ptr<Impl> d);

 private:
  std::unique_ptr<Impl> d_;
};

// Outcomes of the last file operation, kept on the item. For a copy they tell
// whose fault a failure is: 101, 104, 107 and 108 are the source's (it cannot
// be read as it stands); 102, 103, 105, 109 and 110 the destination's (the
// copy cannot be written there); 106 is neither.
enum FileError : int32_t {
  kFileNoError = 0,
  kFileNotFound = 101,       // the source (for a delete: the item) is not there
  kFileAccessDenied = 102,   // no permission to write at the destination, or to delete
  kFileDiskFull = 103,       // no room at the destination: found before writing, or a write ran out
  kFileIOError = 104,        // a read failed or the source's length changed during the copy; also
                             // any other failure that no code names
  kFileInTheWay = 105,       // something that cannot be replaced stands where the file should go
  kFileAbandoned = 106,      // the run was stopped while the copy went on
  kFileNotAFile = 107,       // the source is not a regular file: a folder, FIFO, device or socket
  kFileOffVolume = 108,      // the source, or a folder on its way, is a link that leaves its volume
  kFileNoFolder = 109,       // the destination's folder is not there
  kFileWriteFailed = 110,    // a write, flush or naming at the destination failed (an I/O error there)
};

class FolderItem;
Ref<FolderItem> GetFolderItem(const std::string& path, int32_t pathType);
Ref<FolderItem> Volume(int32_t index);

// A file or folder, existing or not, named by a resolved classic path.
class FolderItem {
 public:
  FolderItem(std::string volumeName, std::filesystem::path volumeFolder,
             std::vector<std::string> components);

  bool Exists() const;      // a symbolic link counts as existing, whatever it points at
  bool Directory() const;   // an existing folder
  const std::string& Name() const;  // the last component; the volume's name for a volume
  // The last component as the path that made the item spelled it, where the
  // entry found differs from it in case; Name() otherwise.
  const std::string& SpelledName() const { return spelled_.empty() ? Name() : spelled_; }
  std::string AbsolutePath() const;  // classic; a folder's ends in ":"
  int64_t Length() const;   // size in bytes of a file; 0 when none

  // The items directly in this folder, counted from 1, in the order the file
  // system lists them. The folder is listed once, on the first call of any of
  // these, and that list is kept.
  int32_t Count() const;
  const Ref<FolderItem>& Item(int32_t k) const;  // nil outside 1 to Count
  // The name of Item(k) without making the item (empty outside 1 to Count);
  // it lasts as long as this item.
  std::string_view ItemName(int32_t k) const;
  Ref<FolderItem> Child(const std::string& name) const;  // nil when the name cannot be a component

  // Copies this file into the destination folder under this file's name, or,
  // when the destination is not an existing folder, onto the destination's
  // name. The source is read only when it is a regular file reached from its
  // volume's folder without leaving it (a link that stays on the volume is
  // followed), and only as many bytes as it held when it was opened. Nothing
  // is written when the destination's file system lacks the room for it and a
  // margin (one that reports no size figures is not asked). The copy is
  // written beside the target, unseen, and put in place whole: linked straight
  // to the name where nothing stands there, otherwise renamed over it, so a
  // symbolic link standing there is replaced, never followed. Its data is on
  // the disk before it takes its name, and the name once this returns success;
  // copies into the run's temporary folder skip both flushes. Nothing is left
  // behind when it fails; a part file left by a killed run is removed before
  // the first copy into its folder. When the destination was found under
  // another case of its name, the destination item names the copy afterwards.
  // The work runs on a worker thread while this one yields, so a stalled drive
  // never holds the windows; when the yield raises Abandoned the copy is given
  // up (kFileAbandoned), never placed, and the exception goes on. The outcome
  // is in LastErrorCode.
  void CopyFileTo(const Ref<FolderItem>& destination);
  // Deletes the file, or the folder when empty. The outcome is in LastErrorCode.
  // Like every look at the file system, it runs on a worker while this thread yields.
  void Delete();
  int32_t LastErrorCode() const { return lastError_; }

  // The file read as a picture, or nil.
  Ref<Picture> OpenAsPicture() const;

  // Where this item is on the machine.
  std::filesystem::path NativePath() const;

 private:
  // The volume's name and folder; on the startup volume also the folder that
  // stands for one of its folders (Host::StandInFolder), when there is one.
  struct Volume {
    std::string name;
    std::filesystem::path folder;
    std::vector<std::string> standIn;
    std::filesystem::path standInFolder;
  };
  friend Ref<FolderItem> GetFolderItem(const std::string& path, int32_t pathType);
  friend Ref<FolderItem>(::Volume)(int32_t index);
  static std::shared_ptr<const Volume> StartupVolume(Host& host);
  struct Listing;
  using Components = std::vector<std::string>;
  struct Key {};  // lets std::make_shared reach the constructor below, and nobody outside

 public:
  FolderItem(Key, std::shared_ptr<const Volume> volume, std::shared_ptr<const Components> folder, std::string name);

 private:

  // The volume, the components of the folder that holds the item (shared by
  // the items of one listing), and the item's own name (empty for the volume).
  std::shared_ptr<const Volume> volume_;
  std::shared_ptr<const Components> folder_;
  std::string name_;
  std::string spelled_;  // empty unless the asked-for name differs from name_
  mutable std::shared_ptr<const Listing> listing_;
  int32_t lastError_ = kFileNoError;
  void ListOnce() const;
  Components AllComponents() const;
  // The native folder the item's path starts from, with the components below it.
  std::filesystem::path NativeBase(Components& below) const;
};

// Volume(0) is the startup volume; there are no others by number.
Ref<FolderItem> Volume(int32_t index);

namespace SpecialFolder {
// The temporary folder private to this run.
Ref<FolderItem> Temporary();
}  // namespace SpecialFolder

// The folder "Resources" in the parent of the folder that holds the program.
Ref<FolderItem> GetApplicationBundleResources();
