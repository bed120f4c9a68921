// The Win32 calls that the Windows file services make, one small function
// each, in the terms the shared file logic and the log already speak:
// UTF-8 paths in, 0 or an errno value out.
//
// Paths. A path is UTF-8 text as the user typed it or as a listing gave it:
// "\" and "/" both separate, separators may be doubled, a folder may end in
// one, and drive letters ("C:\", "C:/", "Z:\x\"), UNC ("\\server\share")
// and relative paths are accepted. Every call turns it into an absolute
// "\\?\" path first, which lifts the 260-character limit and makes names
// such as NUL.CHK or CON.CHK plain files instead of devices. "." and ".."
// are resolved in the text, as Windows would without the prefix. A name of
// more than 255 UTF-16 units is refused with ENAMETOOLONG before any call
// (Wine would say "path not found" for it).
//
// Reasons. Windows errors map to the errno values the log names
// (ErrnoFromWin32); one without an equivalent comes back as
// kWindowsErrorBase + its number, so the log can say "Windows error N"
// instead of a wrong reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sys.h"
#include "unicode.h"

namespace orvik::win32 {

// Reasons at or above kWindowsErrorBase (sys.h) are Windows error numbers
// plus that offset.
using orvik::kWindowsErrorBase;

// The errno value for a Windows error code (GetLastError), 0 for 0.
int ErrnoFromWin32(unsigned long error);
// ErrnoFromWin32(GetLastError()), never 0: a failure stays a failure even if
// the call forgot to set an error.
int LastErrno();

// The absolute "\\?\" form of a path (see above); "\\?\" and "\\.\" paths
// are taken as they are. ENOENT for an empty path, ENAMETOOLONG for a name
// over 255 units or a path over 32,767, EILSEQ for invalid UTF-8.
int NativePath(std::string_view path, std::wstring& native);

// Reads up to n bytes at offset (any 64-bit offset) from an open file
// handle; `got` is 0 at or past the end.
int ReadAt(void* handle, std::int64_t offset, void* buf, std::size_t n, std::size_t& got);

// An open file. Moves, never copies; closes on destruction.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const;
  void* handle() const { return handle_; }
  // 0 also when nothing was open.
  int Close();
  // The HANDLE, which the caller now closes; null when nothing was open.
  void* Release();

 private:
  friend int OpenRead(const std::string&, File&);
  friend int CreateNew(const std::string&, File&);
  void* handle_ = nullptr;
};

// Opens an existing regular file for reading. Never follows a link: a
// reparse point that names another entry (symbolic link, junction, mount
// point) is refused with EINVAL, as are devices, pipes and consoles; a
// folder is refused with EISDIR. Other reparse points (cloud placeholders,
// compressed or deduplicated files) are files whose data a filter provides:
// they open through it, the same file as checked. Others may
// go on reading, writing, renaming or deleting the file meanwhile, as on
// POSIX systems.
int OpenRead(const std::string& path, File& file);
// Creates a file that did not exist (EEXIST if anything has the name) and
// opens it for writing. Others may read, rename and delete it meanwhile, but
// not write to it.
int CreateNew(const std::string& path, File& file);
// Removes a file. A read-only file is refused (EACCES) and stays as it is.
int Delete(const std::string& path);
// Makes a file show in Explorer as an output file should: Hidden and System
// cleared (a salvaged file that keeps them is invisible), read-only exactly
// when `read_only`; every other attribute as the file system gave it.
int SetOutputAttributes(const std::string& path, bool read_only);
// Renames from -> to, never replacing anything at `to` (EEXIST), with the
// change written through before it returns. EXDEV when the two are on
// different volumes: the caller then copies, flushes and deletes.
int MoveNoReplace(const std::string& from, const std::string& to);

enum class EntryKind { kFile, kFolder, kReparsePoint };

struct Entry {
  std::string name;  // without folder
  EntryKind kind;
};

// Every entry of `folder` but "." and "..", of every kind (hidden, system,
// folders, reparse points), by its long name, in the order the file system
// gives them. 0 for an empty folder; ENOENT for a missing one, ENOTDIR for a
// file. The folder is read as JoinPath(folder, name) reads it: "C:" is C:'s
// root.
int ListFolder(const std::string& folder,
               const std::function<void(std::string_view name, EntryKind kind)>& each);

}  // namespace orvik::win32
