#include "win32_sys.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "native.h"

namespace orvik {

namespace {

using win32::ErrnoFromWin32;
using win32::LastErrno;
using win32::NativePath;

HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

int Fill(HANDLE h, FileInfo& info) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(h, &bi)) return LastErrno();
  info.size = static_cast<std::int64_t>((std::uint64_t{bi.nFileSizeHigh} << 32) | bi.nFileSizeLow);
  info.device = bi.dwVolumeSerialNumber;
  info.id = (std::uint64_t{bi.nFileIndexHigh} << 32) | bi.nFileIndexLow;
  info.read_only = (bi.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    info.kind = FileInfo::Kind::Other;
    return 0;
  }
  if (bi.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return LastErrno();
    // Links, junctions and mount points name another entry; other reparse
    // points (cloud placeholders, deduplicated files) are the file itself.
    if (IsReparseTagNameSurrogate(tag.ReparseTag)) {
      info.kind = FileInfo::Kind::Link;
      return 0;
    }
  }
  info.kind = (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileInfo::Kind::Directory
                                                               : FileInfo::Kind::Regular;
  return 0;
}

// Opens what `path` names for reading its attributes only, which no other
// handle's sharing can refuse.
int OpenAttributes(const std::string& path, bool follow_links, DWORD access, HANDLE& h) {
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  h = CreateFileW(native.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                  nullptr);
  return h == INVALID_HANDLE_VALUE ? LastErrno() : 0;
}

}  // namespace

int Win32Sys::Stat(const std::string& path, bool follow_links, FileInfo& info) {
  HANDLE h;
  if (int err = OpenAttributes(path, follow_links, FILE_READ_ATTRIBUTES, h)) return err;
  const int err = Fill(h, info);
  CloseHandle(h);
  return err;
}

int Win32Sys::StatOpen(Handle h, FileInfo& info) { return Fill(H(h), info); }

int Win32Sys::ListFolder(const std::string& dir,
                         const std::function<void(std::string_view name)>& each) {
  return win32::ListFolder(dir, [&](std::string_view name, win32::EntryKind) { each(name); });
}

int Win32Sys::OpenRead(const std::string& path, Handle& h) {
  win32::File file;
  if (int err = win32::OpenRead(path, file)) return err;
  h = reinterpret_cast<Handle>(file.Release());
  return 0;
}

int Win32Sys::CreateNew(const std::string& path, Handle& h) {
  win32::File file;
  if (int err = win32::CreateNew(path, file)) return err;
  h = reinterpret_cast<Handle>(file.Release());
  return 0;
}

// Windows has no files without a name: the logic above takes a named,
// locked temporary instead.
int Win32Sys::CreateUnnamed(const std::string&, Handle&) { return EOPNOTSUPP; }
int Win32Sys::NameUnnamed(Handle, const std::string&) { return EOPNOTSUPP; }

int Win32Sys::Read(Handle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) {
  return win32::ReadAt(H(h), offset, buf, n, got);
}

int Win32Sys::Write(Handle h, const void* buf, std::size_t n, std::size_t& written) {
  DWORD done = 0;
  if (!WriteFile(H(h), buf, static_cast<DWORD>(std::min(n, kMaxTransfer)), &done, nullptr))
    return LastErrno();
  if (done == 0 && n > 0) return ENOSPC;
  written = done;
  return 0;
}

int Win32Sys::Flush(Handle h) { return FlushFileBuffers(H(h)) ? 0 : LastErrno(); }

int Win32Sys::Close(Handle h) { return CloseHandle(H(h)) ? 0 : LastErrno(); }

// The whole range, so the lock holds whatever the file's size. Windows
// locks are per handle, like flock's per open file: a second handle of the
// same process is refused too. They end with the handle or the process.
int Win32Sys::TryLock(Handle h) {
  OVERLAPPED ov{};
  if (LockFileEx(H(h), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov))
    return 0;
  const DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK
                                                                   : ErrnoFromWin32(error);
}

int Win32Sys::Rename(const std::string& from, const std::string& to, bool replace) {
  if (!replace) return win32::MoveNoReplace(from, to);
  std::wstring native_from, native_to;
  if (int err = NativePath(from, native_from)) return err;
  if (int err = NativePath(to, native_to)) return err;
  return MoveFileExW(native_from.c_str(), native_to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : LastErrno();
}

int Win32Sys::Link(const std::string& from, const std::string& to) {
  std::wstring native_from, native_to;
  if (int err = NativePath(from, native_from)) return err;
  if (int err = NativePath(to, native_to)) return err;
  return CreateHardLinkW(native_to.c_str(), native_from.c_str(), nullptr) ? 0 : LastErrno();
}

int Win32Sys::Remove(const std::string& path) { return win32::Delete(path); }

int Win32Sys::MakeFolder(const std::string& path) {
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  return CreateDirectoryW(native.c_str(), nullptr) ? 0 : LastErrno();
}

// Renames are written through (MOVEFILE_WRITE_THROUGH) already; a folder is
// flushed too where the file system allows it. Where it cannot be opened for
// writing or flushed (FAT, network shares, no right to), the rename's own
// write-through is what there is.
int Win32Sys::FlushFolder(const std::string& dir) {
  HANDLE h;
  if (int err = OpenAttributes(dir, true, GENERIC_WRITE, h)) {
    return err == ENOENT || err == ENOTDIR ? err : 0;
  }
  const int err = FlushFileBuffers(h) ? 0 : LastErrno();
  CloseHandle(h);
  return err == EACCES || err == EINVAL || err == EOPNOTSUPP || err == EBADF ? 0 : err;
}

int Win32Sys::MarkOutput(const std::string& path, const FileInfo& fragment) {
  return win32::SetOutputAttributes(path, fragment.read_only);
}

std::string Win32Sys::ProcessTag() { return std::to_string(GetCurrentProcessId()); }

// "\" between folder and name, none added after one the folder ends in
// ("C:\", "D:/"). "C:" + name is C:'s root, as the folder fields take it.
std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

Sys& NativeSys() {
  static Win32Sys sys;
  return sys;
}

}  // namespace orvik
