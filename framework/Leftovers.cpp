#include "framework/Leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <random>

namespace fs = std::filesystem;

namespace fw::detail {

namespace {
constexpr size_t kSuffixLength = 10;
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

std::string PartName(const std::string& target) { return "." + target + "." + RandomSuffix() + ".part"; }

bool IsPartName(const std::string& n) {
  static const std::string tail = ".part";
  if (n.size() < 1 + 1 + 1 + kSuffixLength + tail.size() || n[0] != '.') return false;
  if (n.compare(n.size() - tail.size(), tail.size(), tail) != 0) return false;
  const size_t suffix = n.size() - tail.size() - kSuffixLength;
  if (n[suffix - 1] != '.') return false;
  return std::all_of(n.begin() + static_cast<std::ptrdiff_t>(suffix), n.end() - static_cast<std::ptrdiff_t>(tail.size()),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

void SweepPartFiles(int folder) {
  int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return;
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return;
  }
  const uid_t me = ::geteuid();
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (!IsPartName(name)) continue;
    int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      ::unlinkat(folder, name.c_str(), 0);
    ::close(fd);
  }
  ::closedir(dir);
}

void SweepTemporaries(const fs::path& parent) {
  std::error_code ec;
  const uid_t me = ::geteuid();
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.size() != prefix + 6 || name.compare(0, prefix, kTemporaryPrefix) != 0 ||
        !std::all_of(name.begin() + prefix, name.end(), [](unsigned char c) { return std::isalnum(c); }))
      continue;
    int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == me && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      fs::remove_all(it->path(), ignored);
    }
    ::close(fd);
  }
}

}  // namespace fw::detail
