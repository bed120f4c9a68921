#include "native.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

namespace orvik::win32 {

int ErrnoFromWin32(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANT_ACCESS_FILE:
      return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
      return EPERM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_FILE_TOO_LARGE:  // FAT32 ends files at 4 GiB - 1
      return EFBIG;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return EIO;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return EOPNOTSUPP;
    default:
      // Win32 codes stay far below the limit; an NTSTATUS-sized one would not fit.
      if (error > static_cast<unsigned long>(INT_MAX - kWindowsErrorBase)) return EIO;
      return kWindowsErrorBase + static_cast<int>(error);
  }
}

int LastErrno() {
  const int err = ErrnoFromWin32(GetLastError());
  return err ? err : EIO;
}

namespace {

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// What GetFullPathNameW makes of a stem that holds no file name, so no
// device name or trailing dot can be rewritten by it.
int FullPathOf(const wchar_t* stem, std::wstring& full) {
  for (DWORD size = MAX_PATH;;) {
    full.resize(size);
    const DWORD n = GetFullPathNameW(stem, size, full.data(), nullptr);
    if (n == 0) return LastErrno();
    if (n < size) {
      full.resize(n);
      return 0;
    }
    size = n;
  }
}

constexpr std::size_t kMaxName = 255;
constexpr std::size_t kMaxPath = 32767;

}  // namespace

int NativePath(std::string_view path, std::wstring& native) {
  std::wstring w;
  if (int err = Utf8ToWide(path, w)) return err;
  if (w.empty()) return ENOENT;
  if (w.find(L'\0') != std::wstring::npos) return EINVAL;
  if (w.starts_with(L"\\\\?\\") || w.starts_with(L"\\\\.\\")) {
    if (w.size() > kMaxPath) return ENAMETOOLONG;
    native = std::move(w);
    return 0;
  }
  std::replace(w.begin(), w.end(), L'/', L'\\');

  // Relative forms ("x", "\x", "C:x") are completed from the current folder
  // of the process or of the drive.
  const bool drive = w.size() >= 2 && IsDriveLetter(w[0]) && w[1] == L':';
  const bool unc = w.starts_with(L"\\\\");
  if (!(drive && w.size() >= 3 && w[2] == L'\\') && !unc) {
    std::wstring base;
    std::size_t skip = 0;
    int err;
    if (drive) {
      err = FullPathOf(w.substr(0, 2).c_str(), base);
      skip = 2;
    } else if (w[0] == L'\\') {
      err = FullPathOf(L"\\", base);
      skip = 1;
    } else {
      err = FullPathOf(L".", base);
    }
    if (err) return err;
    // A current folder set in its "\\?\" form is taken back to the plain one.
    if (base.starts_with(L"\\\\?\\UNC\\"))
      base = L"\\" + base.substr(7);
    else if (base.starts_with(L"\\\\?\\"))
      base = base.substr(4);
    w = base + L"\\" + w.substr(skip);
  }

  std::wstring out = L"\\\\?\\";
  std::size_t pos;
  if (w.starts_with(L"\\\\")) {  // \\server\share\...
    std::wstring_view rest(w);
    rest.remove_prefix(2);
    std::wstring server_share;
    for (int part = 0; part < 2; ++part) {
      while (!rest.empty() && rest.front() == L'\\') rest.remove_prefix(1);
      const std::size_t end = std::min(rest.find(L'\\'), rest.size());
      if (end == 0) return ENOENT;
      server_share += std::wstring(rest.substr(0, end)) + L"\\";
      rest.remove_prefix(end);
    }
    out += L"UNC\\" + server_share;
    pos = w.size() - rest.size();
  } else {
    out += w.substr(0, 3);  // "C:\"
    pos = 3;
  }

  const std::size_t root = out.size();
  std::vector<std::size_t> starts;  // where each kept name begins in `out`
  while (pos <= w.size()) {
    const std::size_t end = std::min(w.find(L'\\', pos), w.size());
    const std::wstring_view name(w.data() + pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == L".") continue;
    if (name == L"..") {
      if (!starts.empty()) {
        out.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    if (name.size() > kMaxName) return ENAMETOOLONG;
    if (out.size() > root) out += L'\\';
    starts.push_back(out.size() == root ? root : out.size() - 1);
    out += name;
  }
  if (out.size() > kMaxPath) return ENAMETOOLONG;
  native = std::move(out);
  return 0;
}

// File

File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

bool File::is_open() const { return handle_ != nullptr; }

namespace {

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED ov{};
  const auto u = static_cast<std::uint64_t>(offset);
  ov.Offset = static_cast<DWORD>(u);
  ov.OffsetHigh = static_cast<DWORD>(u >> 32);
  return ov;
}

// Larger requests are cut: ReadFile and WriteFile take 32-bit counts.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

}  // namespace

int ReadAt(void* handle, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (offset < 0) return EINVAL;
  OVERLAPPED ov = At(offset);
  DWORD read = 0;
  if (!ReadFile(handle, buf, static_cast<DWORD>(std::min(n, kMaxTransfer)), &read, &ov)) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : ErrnoFromWin32(error);
  }
  got = read;
  return 0;
}

void* File::Release() { return std::exchange(handle_, nullptr); }

int File::Close() {
  void* h = std::exchange(handle_, nullptr);
  if (!h) return 0;
  return CloseHandle(h) ? 0 : LastErrno();
}

// Calls

int OpenRead(const std::string& path, File& file) {
  file.Close();
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all, and
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, not what it names.
  HANDLE h = CreateFileW(native.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(native.c_str());
      // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a junction
      // or mount point is a folder that names another.
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EINVAL : EISDIR;
    }
    return ErrnoFromWin32(error);
  }
  File opened;
  opened.handle_ = h;
  // A "\\.\" path can name a device, a pipe or the console.
  if (GetFileType(h) != FILE_TYPE_DISK) return EINVAL;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return LastErrno();
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag)) return LastErrno();
    // Links, junctions and mount points name another entry: never followed.
    if (IsReparseTagNameSurrogate(tag.ReparseTag)) return EINVAL;
    // Any other reparse point is the file's own data behind a filter (cloud
    // placeholder, compressed or deduplicated file), which only an open
    // through the filter reads. It must still be this file, not an entry
    // swapped in since the first open.
    HANDLE data = CreateFileW(native.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (data == INVALID_HANDLE_VALUE) return LastErrno();
    File through;
    through.handle_ = data;
    BY_HANDLE_FILE_INFORMATION again;
    if (!GetFileInformationByHandle(data, &again)) return LastErrno();
    if (GetFileType(data) != FILE_TYPE_DISK || (again.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        again.dwVolumeSerialNumber != info.dwVolumeSerialNumber ||
        again.nFileIndexHigh != info.nFileIndexHigh || again.nFileIndexLow != info.nFileIndexLow)
      return EINVAL;
    opened = std::move(through);
  }
  file = std::move(opened);
  return 0;
}

int CreateNew(const std::string& path, File& file) {
  file.Close();
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  // Others may read it (another run's cleanup opens it to test its lock),
  // rename and delete it (it is named into place while open), but nobody
  // else may write into a file while we fill it.
  HANDLE h = CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder of that name is refused as "access denied"; what matters is
    // that the name is taken.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(native.c_str()) != INVALID_FILE_ATTRIBUTES)
      return EEXIST;
    return ErrnoFromWin32(error);
  }
  file.handle_ = h;
  return 0;
}

int Delete(const std::string& path) {
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  return DeleteFileW(native.c_str()) ? 0 : LastErrno();
}

int SetOutputAttributes(const std::string& path, bool read_only) {
  std::wstring native;
  if (int err = NativePath(path, native)) return err;
  const DWORD now = GetFileAttributesW(native.c_str());
  if (now == INVALID_FILE_ATTRIBUTES) return LastErrno();
  // The attributes SetFileAttributesW takes; the others (folder, reparse
  // point, compressed...) are the file system's to report.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
  constexpr DWORD kDecided = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY;
  DWORD want = now & kSettable & ~kDecided;
  if (read_only) want |= FILE_ATTRIBUTE_READONLY;
  if (want == (now & kSettable)) return 0;
  return SetFileAttributesW(native.c_str(), want ? want : FILE_ATTRIBUTE_NORMAL) ? 0 : LastErrno();
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  std::wstring native_from, native_to;
  if (int err = NativePath(from, native_from)) return err;
  if (int err = NativePath(to, native_to)) return err;
  // Without MOVEFILE_REPLACE_EXISTING the file system refuses an existing
  // target in the same step as the rename, so nothing can slip in between;
  // without MOVEFILE_COPY_ALLOWED another volume is refused, not copied.
  return MoveFileExW(native_from.c_str(), native_to.c_str(), MOVEFILE_WRITE_THROUGH) ? 0
                                                                                    : LastErrno();
}

namespace {

EntryKind KindOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kReparsePoint;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kFolder;
  return EntryKind::kFile;
}

}  // namespace

int ListFolder(const std::string& folder,
               const std::function<void(std::string_view name, EntryKind kind)>& each) {
  // The folder as the start of its entries' paths: "C:" is the root of C:,
  // as in "C:\\A.CHK", not the current folder of C:.
  std::wstring native;
  if (int err = NativePath(JoinPath(folder, ""), native)) return err;
  const std::wstring self = native;
  if (native.back() != L'\\') native += L'\\';
  native += L'*';
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileExW(native.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                              nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(self.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return ENOTDIR;
    // A drive's root has no "." entry, so an empty one matches nothing.
    if (error == ERROR_FILE_NOT_FOUND && attributes != INVALID_FILE_ATTRIBUTES) return 0;
    return ErrnoFromWin32(error);
  }
  int err = 0;
  for (;;) {
    const std::wstring_view name(data.cFileName);
    if (name != L"." && name != L"..")
      each(WideToUtf8(name), KindOfAttributes(data.dwFileAttributes));
    if (!FindNextFileW(h, &data)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NO_MORE_FILES) err = ErrnoFromWin32(error);
      break;
    }
  }
  FindClose(h);
  return err;
}

}  // namespace orvik::win32
