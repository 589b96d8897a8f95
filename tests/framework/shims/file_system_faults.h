#pragma once
// Faults of file systems and sandboxes, put on the calls the copy engine makes:
// a test program linked with this library has its own flock, openat, linkat,
// fdatasync, copy_file_range, read, write, syscall and gethostname in front of
// the C library's, which pass every call through until a test sets a fault.
// Works the same in sanitized builds, where no preloaded library may come first.

#include <functional>
#include <string>
#include <vector>

namespace file_system_faults {

// What the machine refuses; 0 and empty: nothing.
struct Faults {
  int locks = 0;                // errno of every flock (ENOLCK: NFS without its lock daemon)
  int unnamedFiles = 0;         // errno of every open with O_TMPFILE (EOPNOTSUPP)
  bool noProc = false;          // links through /proc/self/fd fail with ENOENT, as does linking a
                                // descriptor (AT_EMPTY_PATH) without the privilege for it
  int openat2 = 0;              // errno of the openat2 system call (ENOSYS, or a filter's EPERM)
  int flushes = 0;              // errno of every fdatasync (EIO)
  int sourceReads = 0;          // errno of copy_file_range, and then of each read of its source
  int destinationWrites = 0;    // errno of copy_file_range, and then of each write to its target
  std::string hostName;         // what gethostname answers, when not empty
};

// Puts these faults in force, in place of those before; Set({}) clears them.
void Set(const Faults& faults);

// Calls act once, on the thread that copies, just before the next copy_file_range.
void BeforeNextCopy(std::function<void()> act);

// One call that makes a copy durable or gives it a name, in the order made.
struct Event {
  enum Kind { kDataFlush, kFolderFlush, kName } kind;
  std::string path;  // the flushed file or folder, or the new name's full path
};
void StartTrace();
std::vector<Event> StopTrace();

}  // namespace file_system_faults
