#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <vector>

namespace orvik {

// ---- Sys: the real system calls -------------------------------------------

int Sys::Open(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ::open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Sys::Pread(int fd, void* buf, std::size_t n, off_t offset) {
  ssize_t r;
  do r = ::pread(fd, buf, n, offset);
  while (r < 0 && errno == EINTR);
  return r;
}

ssize_t Sys::Write(int fd, const void* buf, std::size_t n) {
  ssize_t r;
  do r = ::write(fd, buf, n);
  while (r < 0 && errno == EINTR);
  return r;
}

int Sys::Fsync(int fd) { return ::fsync(fd); }
int Sys::Close(int fd) { return ::close(fd); }

int Sys::Rename(const char* from, const char* to, bool no_replace) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, no_replace ? RENAME_NOREPLACE : 0);
}

int Sys::Link(const char* from, const char* to) { return ::link(from, to); }
int Sys::Unlink(const char* path) { return ::unlink(path); }

// ---- helpers ----------------------------------------------------------------

namespace {

class Fd {
 public:
  Fd(Sys& sys, int fd) : sys_(sys), fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) sys_.Close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the close's own failure (NFS reports write errors here).
  int CloseChecked() {
    int fd = fd_;
    fd_ = -1;
    return sys_.Close(fd) == 0 ? 0 : errno;
  }

 private:
  Sys& sys_;
  int fd_;
};

class PosixInput : public InputFile {
 public:
  PosixInput(Sys& sys, int fd) : fd_(sys, fd), sys_(sys) {}
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    if (offset < 0) {
      errno = EINVAL;
      return -1;
    }
    return sys_.Pread(fd_.get(), buf, n, static_cast<off_t>(offset));
  }
  std::int64_t Size() override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return -1;
    return st.st_size;
  }

 private:
  Fd fd_;
  Sys& sys_;
};

std::string DirOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TempName(const std::string& dir) {
  static std::atomic<unsigned> counter{0};
  return dir + "/" + kTempPrefix + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Opens src if it is a regular file; never follows a link, never blocks on a FIFO.
// Anything else is refused before it is opened, since opening alone acts on
// some entries: a tape rewinds, a watchdog arms, a writer waiting on a FIFO
// is let through. The check after opening catches an entry swapped meanwhile.
// `size` gets the file's size as the check after opening saw it.
int OpenRegular(Sys& sys, const std::string& path, int& err, off_t* size = nullptr) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    err = errno;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int fd = sys.Open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) {
    err = errno == ELOOP ? EINVAL : errno;
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    err = errno;
    sys.Close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    sys.Close(fd);
    return -1;
  }
  if (size) *size = st.st_size;
  return fd;
}

void FsyncDir(Sys& sys, const std::string& dir) {
  int fd = sys.Open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd >= 0) {
    sys.Fsync(fd);
    sys.Close(fd);
  }
}

}  // namespace

bool IsChkName(const std::string& name) {
  if (name.size() < 4) return false;
  const char* e = name.data() + name.size() - 4;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return e[0] == '.' && lower(e[1]) == 'c' && lower(e[2]) == 'h' && lower(e[3]) == 'k';
}

namespace {
Sys& DefaultSys() {
  static Sys sys;
  return sys;
}
}  // namespace

PosixFiles::PosixFiles() : sys_(DefaultSys()) {}

FileServices& DefaultFiles() {
  static PosixFiles files;
  return files;
}

// ---- listing ------------------------------------------------------------------

bool PosixFiles::ListChk(const std::string& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  std::size_t seen = 0;
  while (const dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (IsChkName(name)) names.push_back(std::move(name));
    if (++seen % 1024 == 0) Idle();
  }
  ::closedir(d);
  return true;
}

std::unique_ptr<InputFile> PosixFiles::OpenRead(const std::string& path) {
  int err = 0;
  int fd = OpenRegular(sys_, path, err);
  if (fd < 0) {
    errno = err;
    return nullptr;
  }
  return std::make_unique<PosixInput>(sys_, fd);
}

// ---- copy and move ------------------------------------------------------------

// Copies src into a new temporary file in dst_dir; on success `temp` names it.
// On failure nothing is left behind.
int PosixFiles::CopyToTemp(const std::string& src, const std::string& dst_dir, bool flush,
                           std::string& temp) {
  int err = 0;
  off_t size = 0;
  Fd in(sys_, OpenRegular(sys_, src, err, &size));
  if (in.get() < 0) return err;

  temp = TempName(dst_dir);
  Fd out(sys_, sys_.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.get() < 0) return errno;

  auto fail = [&](int e) {
    out.CloseChecked();
    sys_.Unlink(temp.c_str());
    return e;
  };

  // Sized to the file, up to 1 MiB, and not cleared: most fragments are a
  // few KiB, and a run copies tens of thousands of them.
  const std::size_t capacity = static_cast<std::size_t>(std::clamp<off_t>(size, 4096, 1 << 20));
  const auto buf = std::make_unique_for_overwrite<char[]>(capacity);
  off_t at = 0;
  for (;;) {
    ssize_t n = sys_.Pread(in.get(), buf.get(), capacity, at);
    if (n < 0) return fail(errno);
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = sys_.Write(out.get(), buf.get() + done, static_cast<std::size_t>(n - done));
      if (w < 0) return fail(errno);
      if (w == 0) return fail(ENOSPC);
      done += w;
    }
    at += n;
    if (at < size) Idle();
  }
  if (flush && sys_.Fsync(out.get()) != 0) return fail(errno);
  if (int e = out.CloseChecked()) {
    sys_.Unlink(temp.c_str());
    return e;
  }
  return 0;
}

// Renames `from` to `to` unless `to` exists; never overwrites.
int PosixFiles::PlaceNoReplace(const std::string& from, const std::string& to) {
  if (sys_.Rename(from.c_str(), to.c_str(), true) == 0) return 0;
  int err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
  // The file system cannot rename without replacing: a hard link fails
  // atomically when the target exists.
  if (sys_.Link(from.c_str(), to.c_str()) != 0) return errno;
  sys_.Unlink(from.c_str());
  return 0;
}

int PosixFiles::Copy(const std::string& src, const std::string& dst) {
  std::string temp;
  if (int err = CopyToTemp(src, DirOf(dst), false, temp)) return err;
  if (sys_.Rename(temp.c_str(), dst.c_str(), false) != 0) {
    int err = errno;
    sys_.Unlink(temp.c_str());
    return err;
  }
  return 0;
}

int PosixFiles::Move(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;

  int err = PlaceNoReplace(src, dst);
  if (err != EXDEV) return err;

  // Another file system: copy, flush, place without replacing, then remove
  // the fragment. Until the last step the fragment is untouched.
  if (::lstat(dst.c_str(), &st) == 0) return EEXIST;  // spare copying a large file for nothing
  const std::string dir = DirOf(dst);
  std::string temp;
  if ((err = CopyToTemp(src, dir, true, temp))) return err;
  if ((err = PlaceNoReplace(temp, dst))) {
    sys_.Unlink(temp.c_str());
    return err;
  }
  FsyncDir(sys_, dir);
  if (sys_.Unlink(src.c_str()) != 0) {
    // The fragment could not be removed: take the copy back, so a failed
    // move leaves things as they were.
    err = errno;
    sys_.Unlink(dst.c_str());
    return err;
  }
  return 0;
}

}  // namespace orvik
