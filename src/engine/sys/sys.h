// The native layer under the file services: the few operations on files and
// folders that the shared logic in files.cpp needs, each one call (or a
// short fixed sequence) of the system. posix_sys.cpp implements it over
// POSIX and Linux; a Win32 layer implements the same set over CreateFileW,
// MoveFileExW, FlushFileBuffers, FindFirstFileExW and friends.
//
// Every operation returns 0 or an errno value (ENOENT, EEXIST, ...); a layer
// whose system speaks in other codes maps them onto these, so the logic
// above and the log lines below it know one vocabulary. No operation here
// touches the global errno on behalf of its caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvik {

// Reasons at or above this are a native error number that has no errno
// equivalent (a Windows error) plus this offset; above every errno value of
// the C runtimes. The log names them "Windows error N".
inline constexpr int kWindowsErrorBase = 1 << 16;

// folder + the system's separator + name: the one way paths are joined.
// "/" on POSIX, "\\" on Windows, none added after a separator the folder
// already ends in ("/", and on Windows also "\\").
std::string JoinPath(std::string_view folder, std::string_view name);

// An open file of the native layer: a descriptor, or a HANDLE's bits.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

struct FileInfo {
  enum class Kind { Regular, Directory, Link, Other };
  Kind kind = Kind::Other;
  std::int64_t size = 0;
  // Together they name one file on the machine: two names or handles with
  // the same pair are the same file.
  std::uint64_t device = 0;
  std::uint64_t id = 0;
  // Windows' read-only mark, which also refuses the file's removal. POSIX
  // files have none: their permission bits never stop a removal.
  bool read_only = false;
};

class Sys {
 public:
  virtual ~Sys() = default;

  // What `path` names; a link itself unless `follow_links`.
  virtual int Stat(const std::string& path, bool follow_links, FileInfo& info) = 0;
  // What an open handle refers to.
  virtual int StatOpen(Handle h, FileInfo& info) = 0;
  // Calls `each` with the name of every entry of `dir` ("." and ".."
  // excluded), in the order the system lists them.
  virtual int ListFolder(const std::string& dir,
                         const std::function<void(std::string_view name)>& each) = 0;

  // Opens an existing file for reading. Never follows a link in the last
  // part of the path and never waits for a writer (a FIFO).
  virtual int OpenRead(const std::string& path, Handle& h) = 0;
  // Creates a new, empty file for writing; EEXIST when the name is taken.
  virtual int CreateNew(const std::string& path, Handle& h) = 0;
  // Creates a file without a name in `dir`, for writing. It vanishes with
  // its last handle unless NameUnnamed gives it a name first. EOPNOTSUPP
  // (or EISDIR, EINVAL) where the file system has no such files.
  virtual int CreateUnnamed(const std::string& dir, Handle& h) = 0;
  // Gives an unnamed file the name `path`; EEXIST when the name is taken:
  // it never replaces.
  virtual int NameUnnamed(Handle h, const std::string& path) = 0;

  // Up to n bytes at `offset`; `got` 0 at the end.
  virtual int Read(Handle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) = 0;
  // Up to n bytes at the current end of what was written; `written` > 0 on success.
  virtual int Write(Handle h, const void* buf, std::size_t n, std::size_t& written) = 0;
  // Writes the file's data through to the disk.
  virtual int Flush(Handle h) = 0;
  // Closes; reports a write error that the system only tells at closing.
  virtual int Close(Handle h) = 0;
  // Takes an exclusive lock on an open file without waiting, held until the
  // handle is closed (also by the end of the process, however it ends).
  // EWOULDBLOCK when another handle holds it.
  virtual int TryLock(Handle h) = 0;

  // Renames a file. With `replace` false it fails with EEXIST rather than
  // replace `to`, and with EINVAL (or EOPNOTSUPP, ENOSYS) where the file
  // system cannot rename that way. EXDEV across file systems.
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  // A second name for a file; EEXIST when `to` is taken, EPERM (or
  // EOPNOTSUPP) where the file system has no hard links.
  virtual int Link(const std::string& from, const std::string& to) = 0;
  // Removes a name.
  virtual int Remove(const std::string& path) = 0;
  // Makes one folder; EEXIST when the name is taken, ENOENT when its parent
  // is missing.
  virtual int MakeFolder(const std::string& path) = 0;
  // Makes the entries of `dir` (names created or removed) durable.
  virtual int FlushFolder(const std::string& dir) = 0;
  // Gives a file just placed as output the marks it should show, whichever
  // way it got there: on Windows never Hidden or System (a salvaged file
  // must be seen), read-only as the fragment was (`fragment`, as Stat saw
  // it before). Nothing where files carry no such marks.
  virtual int MarkOutput(const std::string& path, const FileInfo& fragment) = 0;

  // A text that tells this process from the others running now, for names
  // of temporary files.
  virtual std::string ProcessTag() = 0;
};

// The process-wide native layer of this system.
Sys& NativeSys();

}  // namespace orvik
