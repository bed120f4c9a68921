#include "posix_sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvik {

namespace {

int Fd(Handle h) { return static_cast<int>(h); }

// errno of a call that failed, never 0 (a failing call always sets one,
// but a 0 here would read as success).
int Err() { return errno != 0 ? errno : EIO; }

void Fill(const struct stat& st, FileInfo& info) {
  if (S_ISREG(st.st_mode))
    info.kind = FileInfo::Kind::Regular;
  else if (S_ISDIR(st.st_mode))
    info.kind = FileInfo::Kind::Directory;
  else if (S_ISLNK(st.st_mode))
    info.kind = FileInfo::Kind::Link;
  else
    info.kind = FileInfo::Kind::Other;
  info.size = st.st_size;
  info.device = st.st_dev;
  info.id = st.st_ino;
}

int OpenRetrying(const char* path, int flags, mode_t mode, Handle& h) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return Err();
  h = fd;
  return 0;
}

}  // namespace

int PosixSys::Stat(const std::string& path, bool follow_links, FileInfo& info) {
  struct stat st;
  if ((follow_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return Err();
  Fill(st, info);
  return 0;
}

int PosixSys::StatOpen(Handle h, FileInfo& info) {
  struct stat st;
  if (::fstat(Fd(h), &st) != 0) return Err();
  Fill(st, info);
  return 0;
}

int PosixSys::ListFolder(const std::string& dir,
                         const std::function<void(std::string_view name)>& each) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return Err();
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) break;
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") each(name);
  }
  const int err = errno;  // 0 at the end, else the error that ended the listing
  ::closedir(d);
  return err;
}

int PosixSys::OpenRead(const std::string& path, Handle& h) {
  if (int err = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0, h))
    return err;
  // Fragments are read from start to end (header, deep scan, copy): a
  // larger read-ahead keeps the disk busy while the scan searches.
  ::posix_fadvise(Fd(h), 0, 0, POSIX_FADV_SEQUENTIAL);
  return 0;
}

int PosixSys::CreateNew(const std::string& path, Handle& h) {
  return OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666, h);
}

int PosixSys::CreateUnnamed(const std::string& dir, Handle& h) {
  return OpenRetrying(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666, h);
}

int PosixSys::NameUnnamed(Handle h, const std::string& path) {
  // linkat(AT_EMPTY_PATH) needs CAP_DAC_READ_SEARCH; the /proc link does not.
  const std::string self = "/proc/self/fd/" + std::to_string(Fd(h));
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return Err();
  return 0;
}

int PosixSys::Read(Handle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) {
  ssize_t r;
  do r = ::pread(Fd(h), buf, n, static_cast<off_t>(offset));
  while (r < 0 && errno == EINTR);
  if (r < 0) return Err();
  got = static_cast<std::size_t>(r);
  return 0;
}

int PosixSys::Write(Handle h, const void* buf, std::size_t n, std::size_t& written) {
  ssize_t r;
  do r = ::write(Fd(h), buf, n);
  while (r < 0 && errno == EINTR);
  if (r < 0) return Err();
  if (r == 0 && n > 0) return ENOSPC;
  written = static_cast<std::size_t>(r);
  return 0;
}

int PosixSys::Flush(Handle h) { return ::fsync(Fd(h)) == 0 ? 0 : Err(); }
int PosixSys::Close(Handle h) { return ::close(Fd(h)) == 0 ? 0 : Err(); }

int PosixSys::TryLock(Handle h) {
  int r;
  do r = ::flock(Fd(h), LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : Err();
}

int PosixSys::Rename(const std::string& from, const std::string& to, bool replace) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), replace ? 0 : RENAME_NOREPLACE) == 0
             ? 0
             : Err();
}

int PosixSys::Link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : Err();
}

int PosixSys::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : Err(); }

int PosixSys::MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? 0 : Err(); }

int PosixSys::FlushFolder(const std::string& dir) {
  Handle h = kNoHandle;
  if (int err = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0, h)) return err;
  const int err = Flush(h);
  ::close(Fd(h));
  // Some file systems (FUSE ones among them) cannot flush a folder; what
  // they hold is as durable as they make it.
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP ? 0 : err;
}

// A POSIX file has no hidden or read-only mark of its own: a dot name hides
// it, and the output keeps the fragment's name.
int PosixSys::MarkOutput(const std::string&, const FileInfo&) { return 0; }

std::string PosixSys::ProcessTag() { return std::to_string(::getpid()); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path.append(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path.append(name);
  return path;
}

Sys& NativeSys() {
  static PosixSys sys;
  return sys;
}

}  // namespace orvik
