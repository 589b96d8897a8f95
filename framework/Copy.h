#pragma once
// The copy engine: a file read beneath its volume's folder and written beside
// its target, unseen and locked, then put in place whole.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fw::detail {

// What a failed call on a destination (a folder to write into, an item to
// delete) means for the caller; kFileIOError for what no other code names.
int32_t DestinationError(int err);

// One copy: the file reached by the components from the volume's folder goes
// into the folder as targetName; replaced, when not empty, is an entry of the
// folder that the copy stands for (a name in another case) and goes once the
// copy is in place.
struct CopyOrder {
  std::filesystem::path sourceVolume;
  std::vector<std::string> source;
  std::filesystem::path folder;
  std::string targetName;
  std::string replaced;
  // The copy's data is on the disk before it takes its name, and the name
  // before CopyFile returns; a copy that a power cut may lose (one into the
  // run's temporary folder) need not wait for the disk.
  bool durable = true;
};

// Does the copy, and puts it in place, on a worker while this thread yields,
// and returns its outcome (a FileError). When the yield raises Abandoned the
// copy is given up (never put in place once that is seen) and the exception goes on.
int32_t CopyFile(CopyOrder order);

}  // namespace fw::detail
