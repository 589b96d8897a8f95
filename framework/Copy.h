#pragma once
// The copy engine: a file read beneath its volume's folder and written beside
// its target, unseen and locked, then put in place whole.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fw::detail {

// What a failed call on the copy's destination side means for the caller.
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
};

// Does the copy on a worker while this thread yields, and returns its outcome
// (a FileError). When the yield raises Abandoned the copy is given up and the
// exception goes on.
int32_t CopyFile(CopyOrder order);

}  // namespace fw::detail
