#include "framework/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>

namespace fw::detail {

namespace {

constexpr size_t kSuffixLength = 10;
constexpr const char kPartTail[] = ".part";
constexpr const char kTemporaryHead[] = "otf-installer-";

// The first line of a small file, or nothing.
std::string FirstLine(const char* path) {
  std::string text;
  if (FILE* f = std::fopen(path, "re")) {
    char buffer[512];
    if (std::fgets(buffer, sizeof buffer, f)) text = buffer;
    std::fclose(f);
  }
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The state letter and the start time of a process, from its line in /proc;
// false when there is none.
bool ProcessLine(int64_t pid, char& state, uint64_t& start) {
  const std::string line = FirstLine(("/proc/" + std::to_string(pid) + "/stat").c_str());
  const size_t name = line.rfind(')');  // the command's name may hold spaces and parentheses
  if (name == std::string::npos) return false;
  // After the name: the state (field 3), and 19 fields on, the start time (field 22).
  const char* p = line.c_str() + name + 1;
  char* end = nullptr;
  while (*p == ' ') ++p;
  state = *p;
  for (int field = 3; field < 22 && *p; ++field) {
    p = std::strchr(p, ' ');
    if (!p) return false;
    ++p;
  }
  start = std::strtoull(p, &end, 10);
  return end != p;
}

uint32_t Hash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// Whether the process a name records still runs: the same number, started at
// the same moment, and not a zombie, whose files are closed already.
bool Running(const Maker& maker) {
  char state = 0;
  uint64_t start = 0;
  if (ProcessLine(maker.pid, state, start))
    return state != 'Z' && state != 'X' && (maker.start == 0 || start == maker.start);
  if (!FirstLine("/proc/self/stat").empty()) return false;  // /proc is there, and the process is not
  return ::kill(static_cast<pid_t>(maker.pid), 0) == 0 || errno == EPERM;
}

bool IsSuffix(const std::string& s) {
  return s.size() == kSuffixLength &&
         std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string Tag(const Maker& m) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", m.machine);
  return std::to_string(m.pid) + "-" + std::to_string(m.start) + "-" + hex;
}

// "PID-START-MACHINE" as Tag writes it.
std::optional<Maker> ParseTag(const std::string& s) {
  Maker m;
  const char* p = s.c_str();
  char* end = nullptr;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return std::nullopt;
  m.pid = std::strtoll(p, &end, 10);
  if (*end != '-' || m.pid <= 0 || !std::isdigit(static_cast<unsigned char>(end[1]))) return std::nullopt;
  m.start = std::strtoull(end + 1, &end, 10);
  if (*end != '-' || std::strlen(end + 1) != 8 ||
      !std::all_of(end + 1, end + 9, [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }))
    return std::nullopt;
  m.machine = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 16));
  return m;
}

// Whether the maker of an entry (open as fd) is gone. The name is believed
// where it names a process of this machine; otherwise the lock tells, and
// where locks cannot be had nothing tells and the entry stays.
bool MakerGone(int fd, const Maker& maker) {
  if (maker.pid != 0 && maker.machine == ThisProcess().machine) return !Running(maker);
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the lock of a new entry, and makes sure the name is still the
// entry's: a sweep of another machine may have taken it in the meantime.
bool Hold(int folder, const std::string& name, int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != EINVAL) return false;
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         SameFile(held, named);
}

// Removes the folder named in parent with everything in it, following no link.
void RemoveTree(int parent, const char* name) {
  int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (DIR* dir = ::fdopendir(fd)) {
    while (const dirent* e = ::readdir(dir)) {
      if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
      if (::unlinkat(fd, e->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
        RemoveTree(fd, e->d_name);
      }
    }
    ::closedir(dir);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

std::string RandomSuffix() {
  static std::mutex mutex;
  static std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  std::lock_guard<std::mutex> lock(mutex);  // workers and the window's thread both name files
  for (size_t i = 0; i < kSuffixLength; ++i) s += digits[rng() % 36];
  return s;
}

Maker ThisProcess() {
  static std::mutex mutex;
  static Maker me;
  std::lock_guard<std::mutex> lock(mutex);
  // Looked up again in a forked child, which is another process.
  if (me.pid != ::getpid()) {
    me.pid = ::getpid();
    char state = 0;
    if (!ProcessLine(me.pid, state, me.start)) me.start = 0;
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    char space[64] = {};
    if (::readlink("/proc/self/ns/pid", space, sizeof space - 1) < 0) space[0] = 0;
    me.machine = Hash(FirstLine("/proc/sys/kernel/random/boot_id") + "\n" + space + "\n" + host);
  }
  return me;
}

std::string LeftoverName(Leftover kind, const std::string& target, const Maker& maker) {
  const std::string middle = RandomSuffix() + "." + Tag(maker);
  return kind == Leftover::PartFile ? "." + target + "." + middle + kPartTail : kTemporaryHead + middle;
}

std::optional<Maker> NameOf(Leftover kind, const std::string& name) {
  std::string rest = name;
  if (kind == Leftover::PartFile) {
    const size_t tail = sizeof kPartTail - 1;
    if (rest.size() <= tail || rest[0] != '.' || rest.compare(rest.size() - tail, tail, kPartTail) != 0) return std::nullopt;
    rest = rest.substr(1, rest.size() - 1 - tail);
  } else {
    const size_t head = sizeof kTemporaryHead - 1;
    if (rest.compare(0, head, kTemporaryHead) != 0) return std::nullopt;
    rest = rest.substr(head);
  }
  // What is left: [TARGET.]SUFFIX[.MAKER]
  Maker maker;
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    if (auto tagged = ParseTag(rest.substr(dot + 1))) {
      maker = *tagged;
      rest.resize(dot);
    }
  }
  std::string suffix = rest;
  if (kind == Leftover::PartFile) {
    const size_t before = rest.rfind('.');
    if (before == std::string::npos || before == 0) return std::nullopt;
    suffix = rest.substr(before + 1);
  }
  if (!IsSuffix(suffix)) return std::nullopt;
  return maker;
}

int MakeLeftover(int folder, Leftover kind, const std::string& target, std::string& name) {
  for (int tries = 0; tries < 20; ++tries) {
    name = LeftoverName(kind, target);
    int fd;
    if (kind == Leftover::PartFile) {
      fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } else if (::mkdirat(folder, name.c_str(), 0700) == 0) {
      fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;  // a sweep took it already
    } else {
      fd = -1;
    }
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (Hold(folder, name, fd)) return fd;
    // A sweep got in first; it removes the entry.
    ::close(fd);
  }
  name.clear();
  errno = EEXIST;
  return -1;
}

void RemoveLeftover(int folder, Leftover kind, const std::string& name) {
  if (kind == Leftover::TemporaryFolder) RemoveTree(folder, name.c_str());
  else ::unlinkat(folder, name.c_str(), 0);
}

void Sweep(int folder, Leftover kind) {
  int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  const bool folders = kind == Leftover::TemporaryFolder;
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    const std::optional<Maker> maker = NameOf(kind, name);
    if (!maker) continue;
    int fd = ::openat(folder, name.c_str(),
                      (folders ? O_DIRECTORY : O_NONBLOCK | O_NOCTTY) | O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && (folders ? S_ISDIR(held.st_mode) : S_ISREG(held.st_mode)) && held.st_uid == me &&
        MakerGone(fd, *maker) && ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(held, named)) {
      RemoveLeftover(folder, kind, name);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace fw::detail
