// A read-only FUSE file system that shows a folder as it is, except for the
// calls it is told to hold back: a disc whose drive stalls. Used by the fault
// tests only.
//
// Usage: stalling_fs BACKING MOUNTPOINT -f [other FUSE options]
// Settings, from the environment:
//   STALL_NAME     every read of a file of that name stalls
//   STALL_LOOKUP   every look-up (getattr) of that path, such as /fonts/vol3, stalls
//   STALL_LISTING  every opening of that folder for listing, such as /, stalls
//   STALL_SECONDS  how long a stall lasts (5 unless told)
//   STALL_KIND     intr (unless told): a stall ends early with EINTR when the
//                  kernel interrupts the request, as a caller that gives up or
//                  dies makes it do; dead: it answers no interrupt and lasts
//                  its whole time, as a dead drive does
// Each stall writes "stall OP PATH" to stderr as it begins, and "answered"
// or "interrupted" with the same words as it ends.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <cstdlib>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

static char g_backing[PATH_MAX];
static const char* g_stallName = "";
static const char* g_stallLookup = nullptr;
static const char* g_stallListing = nullptr;
static unsigned g_stallSeconds = 5;
static bool g_dead = false;

static void Backing(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", g_backing, path); }

// Holds the calling request back; false when the kernel interrupted it.
static bool Stall(const char* op, const char* path) {
  fprintf(stderr, "stall %s %s\n", op, path);
  for (unsigned waited = 0; waited < g_stallSeconds * 100; ++waited) {
    if (!g_dead && fuse_interrupted()) {
      fprintf(stderr, "interrupted %s %s\n", op, path);
      return false;
    }
    usleep(10000);
  }
  fprintf(stderr, "answered %s %s\n", op, path);
  return true;
}

static bool Named(const char* setting, const char* path) { return setting && strcmp(setting, path) == 0; }

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  if (Named(g_stallLookup, path) && !Stall("getattr", path)) return -EINTR;
  char p[PATH_MAX];
  Backing(p, path);
  return lstat(p, st) == 0 ? 0 : -errno;
}

static int ReadLink(const char* path, char* buf, size_t size) {
  char p[PATH_MAX];
  Backing(p, path);
  ssize_t n = readlink(p, buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int OpenDir(const char* path, struct fuse_file_info* fi) {
  (void)fi;
  if (Named(g_stallListing, path) && !Stall("opendir", path)) return -EINTR;
  return 0;
}

static int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags) {
  (void)offset;
  (void)fi;
  (void)flags;
  char p[PATH_MAX];
  Backing(p, path);
  DIR* d = opendir(p);
  if (!d) return -errno;
  for (struct dirent* e; (e = readdir(d));) fill(buf, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  closedir(d);
  return 0;
}

static int Open(const char* path, struct fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  char p[PATH_MAX];
  Backing(p, path);
  int fd = open(p, O_RDONLY);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  fi->direct_io = 1;  // every read comes here, none from the page cache
  return 0;
}

static int Read(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  const char* name = strrchr(path, '/');
  if (name && strcmp(name + 1, g_stallName) == 0 && !Stall("read", path)) return -EINTR;
  ssize_t n = pread(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

static int Release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close(static_cast<int>(fi->fh));
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3 || !realpath(argv[1], g_backing)) {
    fprintf(stderr, "usage: stalling_fs BACKING MOUNTPOINT [FUSE options]\n");
    return 2;
  }
  if (getenv("STALL_NAME")) g_stallName = getenv("STALL_NAME");
  g_stallLookup = getenv("STALL_LOOKUP");
  g_stallListing = getenv("STALL_LISTING");
  if (getenv("STALL_SECONDS")) g_stallSeconds = static_cast<unsigned>(std::atoi(getenv("STALL_SECONDS")));
  if (const char* kind = getenv("STALL_KIND")) {
    if (strcmp(kind, "dead") != 0 && strcmp(kind, "intr") != 0) {
      fprintf(stderr, "stalling_fs: STALL_KIND is intr or dead, not %s\n", kind);
      return 2;
    }
    g_dead = strcmp(kind, "dead") == 0;
  }
  static fuse_operations ops;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  std::vector<char*> args(argv + 1, argv + argc);
  args[0] = argv[0];
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
