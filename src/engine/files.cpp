#include "files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace orvik {

namespace {

bool SameFile(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.id == b.id; }

int NotRegular(const FileInfo& info) {
  return info.kind == FileInfo::Kind::Directory ? EISDIR : EINVAL;
}

#ifdef _WIN32
// Windows separates with "\\" and "/" alike; ":" in a name opens a stream.
constexpr const char* kSeparators = "\\/";
constexpr const char* kNotInName = "\\/:";
#else
constexpr const char* kSeparators = "/";
constexpr const char* kNotInName = "/";
#endif

std::string DirOf(const std::string& path) {
  const auto slash = path.find_last_of(kSeparators);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
#ifdef _WIN32
  // "C:" alone is the drive's current folder; its root is "C:\\".
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of(kSeparators) + 1); }

// Writes all of n bytes.
int WriteAll(Sys& sys, Handle h, const char* data, std::size_t n) {
  while (n > 0) {
    std::size_t written = 0;
    if (int err = sys.Write(h, data, n, written)) return err;
    if (written == 0) return ENOSPC;
    data += written;
    n -= written;
  }
  return 0;
}

// Fills buf as far as the file allows; `got` < n only at the end.
int ReadFull(Sys& sys, Handle h, std::int64_t offset, char* buf, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    std::size_t r = 0;
    if (int err = sys.Read(h, offset + static_cast<std::int64_t>(got), buf + got, n - got, r))
      return err;
    if (r == 0) break;
    got += r;
  }
  return 0;
}

// Buffers sized to the file, up to 1 MiB, and not cleared: most fragments
// are a few KiB, and a run copies tens of thousands of them.
std::size_t BufferFor(std::int64_t size) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(size, 4096, 1 << 20));
}

// Errors of renameat2 where the file system cannot rename without replacing.
bool CannotRenameNoReplace(int err) { return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP; }
// Errors of link where the file system has no hard links.
bool CannotLink(int err) {
  return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK;
}
// Errors of creating an unnamed file where the file system has none.
bool CannotCreateUnnamed(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

class SysInput : public InputFile {
 public:
  SysInput(Sys& sys, Handle h) : sys_(sys), h_(h) {}
  ~SysInput() override { sys_.Close(h_); }
  SysInput(const SysInput&) = delete;
  SysInput& operator=(const SysInput&) = delete;
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    std::size_t got = 0;
    const int err = offset < 0 ? EINVAL : sys_.Read(h_, offset, buf, n, got);
    if (err) {
      errno = err;
      return -1;
    }
    return static_cast<std::int64_t>(got);
  }
  std::int64_t Size() override {
    FileInfo info;
    if (int err = sys_.StatOpen(h_, info)) {
      errno = err;
      return -1;
    }
    return info.size;
  }

 private:
  Sys& sys_;
  Handle h_;
};

// Closes a handle when it goes out of scope, unless released.
class Closer {
 public:
  Closer(Sys& sys, Handle& h) : sys_(sys), h_(h) {}
  ~Closer() {
    if (h_ != kNoHandle) sys_.Close(std::exchange(h_, kNoHandle));
  }
  Closer(const Closer&) = delete;
  Closer& operator=(const Closer&) = delete;

 private:
  Sys& sys_;
  Handle& h_;
};

}  // namespace

bool IsChkName(std::string_view name) {
  if (name.size() < 4) return false;
  const char* e = name.data() + name.size() - 4;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return e[0] == '.' && lower(e[1]) == 'c' && lower(e[2]) == 'h' && lower(e[3]) == 'k';
}

bool IsTempName(std::string_view name) {
  // Exactly the form CreateNamedTemp gives: prefix, process tag, "-",
  // counter, suffix. A user's own ".orvik-notes.tmp" is not ours.
  auto digits = [&name] {
    std::size_t n = 0;
    while (n < name.size() && name[n] >= '0' && name[n] <= '9') ++n;
    name.remove_prefix(n);
    return n > 0;
  };
  if (!name.starts_with(kTempPrefix)) return false;
  name.remove_prefix(std::strlen(kTempPrefix));
  if (!digits() || !name.starts_with('-')) return false;
  name.remove_prefix(1);
  return digits() && (name == ".tmp" || name == kReservationSuffix);
}

FileServices& DefaultFiles() {
  static SysFiles files;
  return files;
}

// ---- reading ------------------------------------------------------------------

// Opens `path` if it is a regular file; never follows a link, never blocks
// on a FIFO. Anything else is refused before it is opened, since opening
// alone acts on some entries: a tape rewinds, a watchdog arms, a writer
// waiting on a FIFO is let through. The check after opening catches an entry
// swapped meanwhile; `info` is what it saw.
int SysFiles::OpenRegular(const std::string& path, Handle& h, FileInfo& info) {
  if (int err = sys_.Stat(path, false, info)) return err;
  if (info.kind != FileInfo::Kind::Regular) return NotRegular(info);
  if (int err = sys_.OpenRead(path, h)) return err == ELOOP ? EINVAL : err;
  int err = sys_.StatOpen(h, info);
  if (!err && info.kind != FileInfo::Kind::Regular) err = NotRegular(info);
  if (err) sys_.Close(std::exchange(h, kNoHandle));
  return err;
}

bool SysFiles::ListChk(const std::string& dir, std::vector<std::string>& names) {
  if (dir.empty()) {
    errno = ENOENT;
    return false;
  }
  std::size_t seen = 0;
  const int err = sys_.ListFolder(dir, [&](std::string_view name) {
    if (IsChkName(name)) names.emplace_back(name);
    if (++seen % 1024 == 0) HandleInput();
  });
  errno = err;
  return err == 0;
}

std::unique_ptr<InputFile> SysFiles::OpenRead(const std::string& path) {
  Handle h = kNoHandle;
  FileInfo info;
  if (int err = OpenRegular(path, h, info)) {
    errno = err;
    return nullptr;
  }
  return std::make_unique<SysInput>(sys_, h);
}

// ---- temporary files ------------------------------------------------------------

int SysFiles::CreateTemp(const std::string& dir, Temp& temp) {
  int err = sys_.CreateUnnamed(dir, temp.handle);
  if (!CannotCreateUnnamed(err)) return err;
  return CreateNamedTemp(dir, ".tmp", temp);
}

// A named temporary, locked for as long as it is written. A run starting
// meanwhile in another process may take it for a stale one between its
// creation and our lock: then the name is no longer ours, and a fresh one is
// tried.
int SysFiles::CreateNamedTemp(const std::string& dir, const char* suffix, Temp& temp) {
  static std::atomic<unsigned> counter{0};
  int err = EEXIST;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp.path = JoinPath(dir, kTempPrefix + sys_.ProcessTag() + "-" +
                                  std::to_string(counter.fetch_add(1)) + suffix);
    if ((err = sys_.CreateNew(temp.path, temp.handle))) {
      if (err == EEXIST) continue;
      temp.path.clear();
      return err;
    }
    // Where the file system has no locks (ENOLCK), the temporary goes
    // unlocked; a cleaner there cannot lock it either and leaves it alone.
    const int lock = sys_.TryLock(temp.handle);
    FileInfo mine, named;
    if (lock != EWOULDBLOCK && sys_.StatOpen(temp.handle, mine) == 0 &&
        sys_.Stat(temp.path, false, named) == 0 && SameFile(mine, named))
      return 0;
    sys_.Close(std::exchange(temp.handle, kNoHandle));
  }
  temp.path.clear();
  return EEXIST;
}

// Copies src into a new temporary file in `dir`; `info` gets what src was
// when opened. On failure nothing is left.
int SysFiles::CopyToTemp(const std::string& src, const std::string& dir, bool flush, Temp& temp,
                         FileInfo& info) {
  Handle in = kNoHandle;
  if (int err = OpenRegular(src, in, info)) return err;
  Closer close_in(sys_, in);

  if (int err = CreateTemp(dir, temp)) return err;
  auto fail = [&](int err) {
    DiscardTemp(temp);
    return err;
  };

  const std::size_t capacity = BufferFor(info.size);
  const auto buf = std::make_unique_for_overwrite<char[]>(capacity);
  std::int64_t at = 0;
  for (;;) {
    std::size_t n = 0;
    if (int err = sys_.Read(in, at, buf.get(), capacity, n)) return fail(err);
    if (n == 0) break;
    if (int err = WriteAll(sys_, temp.handle, buf.get(), n)) return fail(err);
    at += static_cast<std::int64_t>(n);
    if (at < info.size) {
      CopyProgressed(at, info.size);
      HandleInput();
      // A stop request ends a copy of many gigabytes within a block; what
      // it wrote goes, the fragment stays.
      if (StopRequested()) return fail(ECANCELED);
    }
  }
  if (flush)
    if (int err = sys_.Flush(temp.handle)) return fail(err);
  if (!temp.path.empty()) {
    // Closed before it is renamed: the close reports write errors that
    // only it can (NFS). From here the lock is gone; a cleaner in another
    // process could remove the file, which only makes the rename fail.
    if (int err = sys_.Close(std::exchange(temp.handle, kNoHandle))) return fail(err);
  }
  return 0;
}

// Names the temporary `dst` without replacing anything. On failure the
// temporary stays as it was, for another try or DiscardTemp.
int SysFiles::PlaceTemp(Temp& temp, const std::string& dst) {
  if (!temp.path.empty()) {
    if (int err = PlaceNoReplace(temp.path, dst)) return err;
    temp.path.clear();
    return 0;
  }
  if (int err = sys_.NameUnnamed(temp.handle, dst)) return err;
  if (int err = sys_.Close(std::exchange(temp.handle, kNoHandle))) {
    sys_.Remove(dst);  // ours, named a moment ago, and perhaps not whole
    return err;
  }
  return 0;
}

void SysFiles::DiscardTemp(Temp& temp) {
  if (temp.handle != kNoHandle) sys_.Close(std::exchange(temp.handle, kNoHandle));
  // One that cannot be removed now is stale for the next run's cleanup.
  if (!temp.path.empty()) sys_.Remove(std::exchange(temp.path, std::string()));
}

void SysFiles::RemoveStaleTemps(const std::string& dir) {
  if (dir.empty()) return;
  std::vector<std::string> temps;
  std::size_t seen = 0;
  sys_.ListFolder(dir, [&](std::string_view name) {
    if (IsTempName(name)) temps.emplace_back(name);
    if (++seen % 1024 == 0) HandleInput();
  });
  for (const std::string& name : temps) {
    const std::string path = JoinPath(dir, name);
    Handle h = kNoHandle;
    FileInfo info, named;
    if (OpenRegular(path, h, info) != 0) continue;
    Closer close_h(sys_, h);
    // Locked: a live writer holds it. Lockable: its writer is gone. The name
    // must still be this file when it is removed.
    if (sys_.TryLock(h) != 0 || sys_.Stat(path, false, named) != 0 || !SameFile(info, named))
      continue;
    if (name.ends_with(kReservationSuffix)) RemoveReservation(dir, h, info);
    sys_.Remove(path);
  }
}

// The reservation that a note of a killed move names, if the move got as far
// as making it and no further: an empty file. Once the fragment was renamed
// onto it, it is the fragment and stays.
void SysFiles::RemoveReservation(const std::string& dir, Handle note, const FileInfo& info) {
  char buf[512];
  std::size_t got = 0;
  if (info.size <= 1 || info.size > static_cast<std::int64_t>(sizeof buf) ||
      ReadFull(sys_, note, 0, buf, sizeof buf, got) != 0 || got != static_cast<std::size_t>(info.size) ||
      buf[got - 1] != '\n')
    return;
  const std::string_view name(buf, got - 1);
  if (name.find_first_of(kNotInName) != std::string_view::npos || name == "." || name == "..") return;
  const std::string path = JoinPath(dir, name);
  FileInfo target;
  if (sys_.Stat(path, false, target) == 0 && target.kind == FileInfo::Kind::Regular && target.size == 0)
    sys_.Remove(path);
}

// ---- placing without replacing --------------------------------------------------

// Renames `from` to `to` unless `to` exists; never overwrites.
int SysFiles::PlaceNoReplace(const std::string& from, const std::string& to) {
  int err = sys_.Rename(from, to, false);
  if (!CannotRenameNoReplace(err)) return err;

  // A hard link fails atomically when the target exists.
  err = sys_.Link(from, to);
  if (err == 0) {
    if (int gone = sys_.Remove(from)) {
      // Both names are the same file: dropping the new one loses nothing.
      sys_.Remove(to);
      return gone;
    }
    return 0;
  }
  if (!CannotLink(err)) return err;
  return RenameOntoReservation(from, to);
}

// Neither rename-without-replace nor hard links: the name is reserved by
// creating it exclusively (an empty file), and `from` renamed onto the
// reservation. First a note, a named temporary held locked until the rename
// is done, records the name, so that if a kill leaves the reservation, the
// next run's RemoveStaleTemps knows it for one and removes it.
int SysFiles::RenameOntoReservation(const std::string& from, const std::string& to) {
  const std::string dir = DirOf(to);
  Temp note;
  if (int err = CreateNamedTemp(dir, kReservationSuffix, note)) return err;
  const std::string line = NameOf(to) + "\n";
  int err = WriteAll(sys_, note.handle, line.data(), line.size());

  Handle r = kNoHandle;
  FileInfo mine, named;
  if (!err) err = sys_.CreateNew(to, r);
  if (!err) {
    err = sys_.StatOpen(r, mine);
    sys_.Close(std::exchange(r, kNoHandle));
    // Only our own reservation, still empty, may be replaced.
    if (!err && (sys_.Stat(to, false, named) != 0 || !SameFile(mine, named) || named.size != 0))
      err = EEXIST;
    else if (!err && (err = sys_.Rename(from, to, true)) &&
             sys_.Stat(to, false, named) == 0 && SameFile(mine, named))
      sys_.Remove(to);
  }
  DiscardTemp(note);
  return err;
}

// 0 when the existing `dst` holds exactly the bytes of `src`, EEXIST when it
// holds others (or is no regular file), else the error that stopped the
// comparison on the fragment's side.
int SysFiles::CompareWithExisting(const std::string& src, const std::string& dst) {
  Handle a = kNoHandle, b = kNoHandle;
  FileInfo ia, ib;
  if (int err = OpenRegular(src, a, ia)) return err;
  Closer close_a(sys_, a);
  if (OpenRegular(dst, b, ib) != 0) return EEXIST;
  Closer close_b(sys_, b);
  if (ia.size != ib.size || SameFile(ia, ib)) return ia.size != ib.size ? EEXIST : 0;

  const std::size_t capacity = BufferFor(ia.size);
  const auto buf_a = std::make_unique_for_overwrite<char[]>(capacity);
  const auto buf_b = std::make_unique_for_overwrite<char[]>(capacity);
  for (std::int64_t at = 0;;) {
    std::size_t na = 0, nb = 0;
    if (int err = ReadFull(sys_, a, at, buf_a.get(), capacity, na)) return err;
    if (ReadFull(sys_, b, at, buf_b.get(), capacity, nb) != 0) return EEXIST;
    if (na != nb || std::memcmp(buf_a.get(), buf_b.get(), na) != 0) return EEXIST;
    if (na < capacity) return 0;
    at += static_cast<std::int64_t>(na);
    HandleInput();
    if (StopRequested()) return ECANCELED;
  }
}

int SysFiles::MakeFolders(const std::string& dir, bool& created) {
  created = false;
  FileInfo info;
  int err = sys_.Stat(dir, true, info);
  if (err == 0) return info.kind == FileInfo::Kind::Directory ? 0 : ENOTDIR;
  if (err != ENOENT) return err;
  // The parent without the separators a typed text may end in.
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.find_last_of(kSeparators) == trimmed.size() - 1) trimmed.pop_back();
  if (const std::string parent = DirOf(trimmed); parent != trimmed && parent != ".") {
    bool made_parent = false;
    if ((err = MakeFolders(parent, made_parent))) return err;
  }
  err = sys_.MakeFolder(dir);
  // Made meanwhile by someone else: a folder is all that is asked for.
  if (err == EEXIST) return sys_.Stat(dir, true, info) == 0 && info.kind == FileInfo::Kind::Directory ? 0 : err;
  created = err == 0;
  return err;
}

bool SysFiles::IsFolder(const std::string& dir) {
  FileInfo info;
  return !dir.empty() && sys_.Stat(dir, true, info) == 0 && info.kind == FileInfo::Kind::Directory;
}

int SysFiles::CheckFolder(const std::string& dir) {
  FileInfo info;
  const int err = sys_.Stat(dir, true, info);
  if (err == ENOENT || err == ENOTDIR) return kOutputFolderMissing;
  if (err) return err;
  return info.kind == FileInfo::Kind::Directory ? 0 : kOutputFolderMissing;
}

// A "not found" that is the output folder's says so.
int SysFiles::Explain(int err, const std::string& dir) {
  if ((err == ENOENT || err == ENOTDIR) && CheckFolder(dir) == kOutputFolderMissing)
    return kOutputFolderMissing;
  return err;
}

// ---- copy and move --------------------------------------------------------------

// Neither asks after the output folder first: a missing one fails the first
// call there, and Explain names it then, once instead of for every file.
int SysFiles::Copy(const std::string& src, const std::string& dst) {
  const std::string dir = DirOf(dst);
  FileInfo existing;
  int err = sys_.Stat(dst, false, existing);
  if (err == 0) return CompareWithExisting(src, dst);
  if (err != ENOENT) return Explain(err, dir);

  Temp temp;
  FileInfo fragment;
  if ((err = CopyToTemp(src, dir, false, temp, fragment))) return Explain(err, dir);
  err = PlaceTemp(temp, dst);
  if (err) {
    DiscardTemp(temp);
    // Created meanwhile by someone else: never replaced, but it may be
    // this very copy.
    return err == EEXIST ? CompareWithExisting(src, dst) : Explain(err, dir);
  }
  // The output is whole and in place: a mark that fails does not undo that.
  sys_.MarkOutput(dst, fragment);
  return 0;
}

int SysFiles::Move(const std::string& src, const std::string& dst) {
  FileInfo info;
  if (int err = sys_.Stat(src, false, info)) return err;
  if (info.kind != FileInfo::Kind::Regular) return NotRegular(info);
  const std::string dir = DirOf(dst);

  int err = PlaceNoReplace(src, dst);
  if (err == 0) sys_.MarkOutput(dst, info);
  if (err != EXDEV) return Explain(err, dir);

  // Another file system: copy, flush, place without replacing, then remove
  // the fragment. Until the last step the fragment is untouched.
  FileInfo existing;
  if (sys_.Stat(dst, false, existing) == 0) return EEXIST;  // spare copying a large file for nothing
  Temp temp;
  if ((err = CopyToTemp(src, dir, true, temp, info))) return Explain(err, dir);
  err = PlaceTemp(temp, dst);
  if (err) {
    DiscardTemp(temp);
    return Explain(err, dir);
  }
  // The copy's name must be durable before the fragment goes; where it may
  // not be, the copy is taken back and the fragment stays. The copy is
  // marked only once the fragment is gone: a read-only copy could not be
  // taken back.
  err = sys_.FlushFolder(dir);
  if (!err) err = sys_.Remove(src);
  if (err) {
    sys_.Remove(dst);
    // Windows refuses to delete a read-only file, which "access denied"
    // alone does not tell.
    return err == EACCES && info.read_only ? kFragmentReadOnly : err;
  }
  sys_.MarkOutput(dst, info);
  return 0;
}

}  // namespace orvik
