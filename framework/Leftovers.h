#pragma once
// What killed runs leave behind, and its removal: part files beside a copy's
// target and temporary folders of runs. Each is made under a name that tells
// which process of which machine made it, and is locked by its maker; a sweep
// removes those whose maker is gone. Where the file system has no locks the
// name alone tells.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace fw::detail {

// Ten random letters and digits; safe to call from any thread.
std::string RandomSuffix();

// A process as the names of its leftovers record it: its number, when it
// started (clock ticks since boot; 0 where that cannot be read) and which
// machine it runs on (a hash of the boot, the process-number space and the host name).
struct Maker {
  int64_t pid = 0;
  uint64_t start = 0;
  uint32_t machine = 0;
};
Maker ThisProcess();

// The two kinds of leftovers, swept by one rule.
enum class Leftover {
  PartFile,         // ".NAME.XXXXXXXXXX.MAKER.part" beside the copy's target NAME
  TemporaryFolder,  // "otf-installer-XXXXXXXXXX.MAKER", a run's folder in the temporary folder
};

// A fresh name of the kind: beside target for a part file (target is unused
// for a temporary folder).
std::string LeftoverName(Leftover kind, const std::string& target, const Maker& maker = ThisProcess());

// The maker a name of the kind records: nullopt when the name is not of the
// kind; a Maker of pid 0 for a name of the kind that records none.
std::optional<Maker> NameOf(Leftover kind, const std::string& name);

// Makes an entry of the kind in the folder (an open descriptor) under a fresh
// name, held from the moment a sweep could see it: a part file open for
// writing, or a temporary folder (mode 0700) open for reading. Returns the
// descriptor and sets name; -1 with errno set when none can be made.
int MakeLeftover(int folder, Leftover kind, const std::string& target, std::string& name);

// Removes an entry of the kind from the folder: a part file, or a folder with
// all it holds, its links never followed.
void RemoveLeftover(int folder, Leftover kind, const std::string& name);

// Removes the entries of the kind in the folder whose makers are gone.
void Sweep(int folder, Leftover kind);

}  // namespace fw::detail
