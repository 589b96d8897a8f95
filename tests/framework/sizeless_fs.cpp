// A FUSE file system that shows a folder as it is, for reading and writing,
// but tells no sizes: its statfs answers all zeros, as some FUSE file
// systems do. Used by the copy tests only.
//
// Usage: sizeless_fs BACKING MOUNTPOINT -f [other FUSE options]
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>
#include <vector>

// Set once in main before any request is served, and only read afterwards.
static std::string g_backing;

// FUSE paths begin with a slash and the backing path is absolute, so "/srv/data" and "/a" give
// "/srv/data/a".
static std::string Backing(const char* path) { return g_backing + path; }
// FUSE expects a negated errno. It is read right after the call, before the argument's temporary
// strings are destroyed.
static int Result(int r) { return r < 0 ? -errno : 0; }

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  // With an open file the descriptor is used, which stays right even if the name has changed
  // since; fi is null when there is only a path.
  if (fi) return Result(fstat(static_cast<int>(fi->fh), st));
  return Result(lstat(Backing(path).c_str(), st));
}

static int ReadLink(const char* path, char* buf, size_t size) {
  // One byte is kept for the zero that readlink does not write. A longer target is cut, and
  // success is 0, not the length.
  ssize_t n = readlink(Backing(path).c_str(), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
                   enum fuse_readdir_flags) {
  DIR* d = opendir(Backing(path).c_str());
  if (!d) return -errno;
  // Offset 0 tells FUSE that the whole listing comes in one pass, so the offset passed in is not
  // needed.
  for (struct dirent* e; (e = readdir(d));) fill(buf, e->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  closedir(d);
  return 0;
}

static int MkDir(const char* path, mode_t mode) { return Result(mkdir(Backing(path).c_str(), mode)); }
static int Unlink(const char* path) { return Result(unlink(Backing(path).c_str())); }
static int RmDir(const char* path) { return Result(rmdir(Backing(path).c_str())); }
// The target is stored as given, without the backing path, so that reading the link returns the
// same text.
static int SymLink(const char* to, const char* path) { return Result(symlink(to, Backing(path).c_str())); }
static int Link(const char* from, const char* to) { return Result(link(Backing(from).c_str(), Backing(to).c_str())); }
static int Rename(const char* from, const char* to, unsigned int flags) {
  // Flags ask for special renames, such as one that must not replace a target. They are refused,
  // as plain rename would ignore them.
  if (flags) return -EINVAL;
  return Result(rename(Backing(from).c_str(), Backing(to).c_str()));
}
static int ChMod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  if (fi) return Result(fchmod(static_cast<int>(fi->fh), mode));
  return Result(chmod(Backing(path).c_str(), mode));
}
static int ChOwn(const char* path, uid_t uid, gid_t gid, struct fuse_file_info*) {
  // Changes a link itself and not what it leads to, in line with lstat in GetAttr.
  return Result(lchown(Backing(path).c_str(), uid, gid));
}
static int Truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  if (fi) return Result(ftruncate(static_cast<int>(fi->fh), size));
  return Result(truncate(Backing(path).c_str(), size));
}
static int UTimens(const char* path, const struct timespec tv[2], struct fuse_file_info*) {
  return Result(utimensat(AT_FDCWD, Backing(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

static int Open(const char* path, struct fuse_file_info* fi) {
  // With O_NOFOLLOW removed, a link at this path is followed instead of failing the open.
  int fd = open(Backing(path).c_str(), fi->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  // The descriptor travels in fh to the calls on the open file, until Release closes it.
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

static int Create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  int fd = open(Backing(path).c_str(), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

static int Read(const char*, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  // pread takes its own offset, so requests served at the same time on one descriptor do not
  // disturb each other's position.
  ssize_t n = pread(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

static int Write(const char*, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
  ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

// The point of this file system: no blocks, no files, nothing free.
static int StatFs(const char*, struct statvfs* st) {
  memset(st, 0, sizeof *st);
  // The name limit is the one value given, so callers that check name lengths do not find a limit
  // of 0.
  st->f_namemax = NAME_MAX;
  return 0;
}

// FUSE calls this once for each successful Open or Create, after the last use of that file.
static int Release(const char*, struct fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

static int FSync(const char*, int datasync, struct fuse_file_info* fi) {
  const int fd = static_cast<int>(fi->fh);
  return Result(datasync ? fdatasync(fd) : fsync(fd));
}

int main(int argc, char** argv) {
  char backing[PATH_MAX];
  // The count is tested first, so argv[1] exists when it is read. realpath fails if the backing
  // folder is missing, and its absolute result does not depend on the working directory.
  if (argc < 3 || !realpath(argv[1], backing)) {
    fprintf(stderr, "usage: sizeless_fs BACKING MOUNTPOINT [FUSE options]\n");
    return 2;
  }
  g_backing = backing;
  // Being static, it starts zeroed, and FUSE treats a null entry as an operation that is not
  // offered.
  static fuse_operations ops;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mkdir = MkDir;
  ops.unlink = Unlink;
  ops.rmdir = RmDir;
  ops.symlink = SymLink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = ChMod;
  ops.chown = ChOwn;
  ops.truncate = Truncate;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.release = Release;
  ops.fsync = FSync;
  ops.readdir = ReadDir;
  ops.create = Create;
  ops.utimens = UTimens;
  // Drops BACKING, which FUSE would not understand: {prog, BACKING, MOUNTPOINT, -f} becomes {prog,
  // MOUNTPOINT, -f}, with the program's name written over the first slot.
  std::vector<char*> args(argv + 1, argv + argc);
  args[0] = argv[0];
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
