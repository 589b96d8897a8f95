/*
 * Defines functions with the names of C library calls, so that a program linked with them reaches
 * these first. Each either fails with the errno a test has set or passes the call to the real
 * function, found through dlsym. The tests change shared state under one mutex, while an atomic
 * flag lets calls skip the mutex when nothing is set. A fault in copy_file_range also marks a
 * descriptor, so that later reads or writes on it fail as well. Successful flushes and namings are
 * recorded while a trace runs.
 */
#include "tests/framework/shims/file_system_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace file_system_faults {
namespace {

// Not recursive: no function that takes it may be called while it is held, Record and Fault
// included.
std::mutex mutex;
Faults faults;                       // under mutex
std::atomic<bool> any{false};        // some fault, hook or trace is set: the calls look
std::function<void()> beforeCopy;    // under mutex
bool tracing = false;                // under mutex
std::vector<Event> trace;            // under mutex
// Descriptors of the last copy_file_range made to fail, or -1 for none; read and write compare
// theirs with these.
int failingSource = -1, failingTarget = -1;  // under mutex

// The C library's function of that name, looked up once. No function-local
// static: its guard may itself wait in syscall, which is one of ours.
template <class F>
F Real(std::atomic<void*>& cache, const char* name) {
  // Two threads may both find the cache empty and look the name up. They store the same address,
  // so the order does not matter.
  void* f = cache.load(std::memory_order_acquire);
  if (!f) {
    // RTLD_NEXT searches the objects after this one; a plain lookup could find the function
    // defined here, which would then call itself without end.
    f = ::dlsym(RTLD_NEXT, name);
    cache.store(f, std::memory_order_release);
  }
  return reinterpret_cast<F>(f);
}
// Declares a cache for the one function and a local named real to call. The static atomic starts
// as null without any code run at first use, so it needs no guard.
#define REAL(type, name)                    \
  static std::atomic<void*> real_##name;    \
  auto real = faults::Real<type>(real_##name, #name)

// A descriptor of a regular file is the copy's; others (pipes, event
// counters) that later get its number are not.
bool IsFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

std::string PathOf(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  return n < 0 ? std::string() : std::string(path, static_cast<size_t>(n));
}

void Record(Event::Kind kind, std::string path) {
  std::lock_guard<std::mutex> lock(mutex);
  // Checked again under the mutex, since any may be true because of a fault or hook alone.
  if (tracing) trace.push_back({kind, std::move(path)});
}

void UpdateAny() {
  // The caller holds the mutex. A new kind of fault must be added here, or the calls will never
  // look at it.
  any = faults.locks || faults.unnamedFiles || faults.noProc || faults.openat2 || faults.flushes || faults.sourceReads ||
        faults.destinationWrites || !faults.hostName.empty() || beforeCopy || tracing;
}

// Takes the field to read as a pointer to member, so one function serves every errno fault; 0
// means pass the call through.
int Fault(int Faults::*which) {
  if (!any) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  return faults.*which;
}

int Fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

void Set(const Faults& f) {
  std::lock_guard<std::mutex> lock(mutex);
  faults = f;
  // Descriptor numbers are reused, so marks left from an earlier copy could hit an unrelated file.
  failingSource = failingTarget = -1;
  UpdateAny();
}

void BeforeNextCopy(std::function<void()> act) {
  std::lock_guard<std::mutex> lock(mutex);
  beforeCopy = std::move(act);
  UpdateAny();
}

void StartTrace() {
  std::lock_guard<std::mutex> lock(mutex);
  trace.clear();
  tracing = true;
  UpdateAny();
}

std::vector<Event> StopTrace() {
  std::lock_guard<std::mutex> lock(mutex);
  tracing = false;
  UpdateAny();
  // The result is moved out before the lock is released. StartTrace clears what the move leaves
  // behind.
  return std::move(trace);
}

}  // namespace file_system_faults

namespace faults = file_system_faults;

extern "C" {

int flock(int fd, int operation) noexcept {
  if (int err = faults::Fault(&faults::Faults::locks)) return faults::Fail(err);
  REAL(int (*)(int, int), flock);
  return real(fd, operation);
}

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared; a plain & would also
  // refuse ordinary opens of folders.
  if ((flags & O_TMPFILE) == O_TMPFILE)
    if (int err = faults::Fault(&faults::Faults::unnamedFiles)) return faults::Fail(err);
  REAL(int (*)(int, const char*, int, ...), openat);
  return real(dirfd, path, flags, mode);
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) noexcept {
  if (faults::any) {
    bool noProc;
    {
      std::lock_guard<std::mutex> lock(faults::mutex);
      // Copied in a block of its own so that the mutex is free again before Record takes it below.
      noProc = faults::faults.noProc;
    }
    // Covers both ways to name an open file: by its empty path and by its link under /proc. Links
    // between ordinary paths still work.
    if (noProc && ((flags & AT_EMPTY_PATH) || std::strncmp(oldpath, "/proc/", 6) == 0)) return faults::Fail(ENOENT);
  }
  REAL(int (*)(int, const char*, int, const char*, int), linkat);
  const int r = real(olddirfd, oldpath, newdirfd, newpath, flags);
  // Recorded only after success. The new path is taken as relative to its folder, so the folder's
  // full path is put in front.
  if (r == 0 && faults::any) faults::Record(faults::Event::kName, faults::PathOf(newdirfd) + "/" + newpath);
  return r;
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) noexcept {
  REAL(int (*)(int, const char*, int, const char*), renameat);
  const int r = real(olddirfd, oldpath, newdirfd, newpath);
  if (r == 0 && faults::any) faults::Record(faults::Event::kName, faults::PathOf(newdirfd) + "/" + newpath);
  return r;
}

int fdatasync(int fd) {
  if (int err = faults::Fault(&faults::Faults::flushes)) return faults::Fail(err);
  REAL(int (*)(int), fdatasync);
  const int r = real(fd);
  if (r == 0 && faults::any) faults::Record(faults::Event::kDataFlush, faults::PathOf(fd));
  return r;
}

int fsync(int fd) {
  REAL(int (*)(int), fsync);
  const int r = real(fd);
  if (r == 0 && faults::any) {
    // A folder is flushed through fsync as well, so the descriptor's type decides the kind of
    // event. The flushes fault does not touch this call.
    struct stat st {};
    ::fstat(fd, &st);
    faults::Record(S_ISDIR(st.st_mode) ? faults::Event::kFolderFlush : faults::Event::kDataFlush, faults::PathOf(fd));
  }
  return r;
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned int flags) {
  if (faults::any) {
    std::function<void()> act;
    int err = 0;
    {
      std::lock_guard<std::mutex> lock(faults::mutex);
      // The hook is taken out under the mutex but run after its release, so it may itself call Set
      // or any function here without a deadlock.
      act = std::move(faults::beforeCopy);
      // A moved-from function has no specified value; clearing it makes the hook run once and lets
      // UpdateAny see that it is gone.
      faults::beforeCopy = nullptr;
      faults::UpdateAny();
      // If both faults are set, the source one wins. The marked descriptor makes a caller that
      // falls back to read and write meet the same error there.
      if ((err = faults::faults.sourceReads)) faults::failingSource = in;
      else if ((err = faults::faults.destinationWrites)) faults::failingTarget = out;
    }
    if (act) act();
    if (err) return faults::Fail(err);
  }
  REAL(ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int), copy_file_range);
  return real(in, inOffset, out, outOffset, length, flags);
}

ssize_t read(int fd, void* buffer, size_t length) {
  if (faults::any) {
    std::lock_guard<std::mutex> lock(faults::mutex);
    // fstat is not replaced here, so IsFile can be asked while the mutex is held.
    if (fd == faults::failingSource && faults::faults.sourceReads && faults::IsFile(fd)) return faults::Fail(faults::faults.sourceReads);
  }
  REAL(ssize_t (*)(int, void*, size_t), read);
  return real(fd, buffer, length);
}

ssize_t write(int fd, const void* buffer, size_t length) {
  if (faults::any) {
    std::lock_guard<std::mutex> lock(faults::mutex);
    if (fd == faults::failingTarget && faults::faults.destinationWrites && faults::IsFile(fd)) return faults::Fail(faults::faults.destinationWrites);
  }
  REAL(ssize_t (*)(int, const void*, size_t), write);
  return real(fd, buffer, length);
}

long syscall(long number, ...) noexcept {
  va_list ap;
  va_start(ap, number);
  long a[6];
  // A Linux system call takes at most six arguments, so six are passed on whatever the number.
  for (long& x : a) x = va_arg(ap, long);
  va_end(ap);
  if (number == SYS_openat2)
    if (int err = faults::Fault(&faults::Faults::openat2)) return faults::Fail(err);
  REAL(long (*)(long, ...), syscall);
  return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

int gethostname(char* name, size_t length) noexcept {
  if (faults::any) {
    std::lock_guard<std::mutex> lock(faults::mutex);
    if (!faults::faults.hostName.empty()) {
      // A name longer than the buffer is cut and still terminated, and the call reports success.
      std::snprintf(name, length, "%s", faults::faults.hostName.c_str());
      return 0;
    }
  }
  REAL(int (*)(char*, size_t), gethostname);
  return real(name, length);
}

}  // extern "C"
