// A read-only FUSE file system that shows a folder as it is, except that every
// read of the files named STALL_NAME waits STALL_SECONDS first: a disc whose
// drive stalls. Used by the fault tests only.
//
// Usage: stalling_fs BACKING MOUNTPOINT -f [other FUSE options]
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
static unsigned g_stallSeconds = 5;

static void Backing(char* out, const char* path) { snprintf(out, PATH_MAX, "%s%s", g_backing, path); }

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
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
  // The drive answers an interrupt, as a reader that gives up sends one: a
  // process that ends during the stall is not held up by it.
  if (name && strcmp(name + 1, g_stallName) == 0)
    for (unsigned waited = 0; waited < g_stallSeconds * 100; ++waited) {
      if (fuse_interrupted()) return -EINTR;
      usleep(10000);
    }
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
  if (getenv("STALL_SECONDS")) g_stallSeconds = static_cast<unsigned>(std::atoi(getenv("STALL_SECONDS")));
  static fuse_operations ops;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.readdir = ReadDir;
  std::vector<char*> args(argv + 1, argv + argc);
  args[0] = argv[0];
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
