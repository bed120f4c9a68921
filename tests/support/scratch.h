// Scratch folders and files for tests, the same on Linux and on Windows:
// paths are UTF-8 text as the engine takes them, joined as the engine joins
// them (JoinPath), and these helpers make folders, files, links,
// long and non-ASCII names without going through the code under test. On
// Windows each path goes through the "\\?\" form, so names of 255 units and
// paths past 260 characters work as they do for the engine.
//
// What a system or Wine cannot make (a FIFO on Windows, a symbolic link
// under Wine) is refused with the reason, for the test to skip with it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sys.h"

#ifdef _WIN32
#include <windows.h>

#include "win32/native.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#endif

namespace orvik::test {

#ifdef _WIN32

namespace detail {

inline std::wstring Native(const std::string& path) {
  std::wstring native;
  if (win32::NativePath(path, native) != 0) std::abort();
  return native;
}

inline void RemoveTree(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  // A link to a folder is removed itself, never what it names.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") RemoveTree(path + L"\\" + name);
      } while (FindNextFileW(h, &data));
      FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    RemoveDirectoryW(path.c_str());
  } else {
    DeleteFileW(path.c_str());
  }
}

}  // namespace detail

// The folder where scratch folders go by default.
inline std::string TempBase() {
  wchar_t buf[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  std::string base = WideToUtf8(std::wstring_view(buf, n));
  while (base.size() > 3 && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  return base;
}

inline bool MakeFolder(const std::string& path) {
  return CreateDirectoryW(detail::Native(path).c_str(), nullptr) != 0;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(detail::Native(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  for (std::size_t at = 0; at < bytes.size(); at += done)
    if (!::WriteFile(h, bytes.data() + at, static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1 << 30)),
                     &done, nullptr) || done == 0)
      break;
  CloseHandle(h);
}

inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  HANDLE h = CreateFileW(detail::Native(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[1 << 16];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

// Anything of that name, a dangling link included.
inline bool Exists(const std::string& path) {
  return GetFileAttributesW(detail::Native(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Entries of a folder, sorted, without "." and "..".
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((detail::Native(dir) + L"\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(WideToUtf8(name));
  } while (FindNextFileW(h, &data));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// A symbolic link `link` naming `target`; false with `why` where none can
// be made.
inline bool MakeLink(const std::string& target, const std::string& link, std::string& why) {
  const std::wstring native = detail::Native(link);
  // The target as given: relative ones stay relative.
  std::wstring wide_target;
  Utf8ToWide(target, wide_target);
  std::replace(wide_target.begin(), wide_target.end(), L'/', L'\\');
  if (!CreateSymbolicLinkW(native.c_str(), wide_target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    why = "cannot make a symbolic link here (Windows error " + std::to_string(GetLastError()) +
          "; needs developer mode or the privilege)";
    return false;
  }
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    why = "CreateSymbolicLinkW reports success and makes no link (Wine does this)";
    return false;
  }
  return true;
}

inline bool RemoveFile(const std::string& path) {
  return DeleteFileW(detail::Native(path).c_str()) != 0;
}

// The size of a file, -1 when it cannot be told.
inline std::int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(detail::Native(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return static_cast<std::int64_t>((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

// Sets a file's size: cut, or extended with zeros (sparse where the file
// system allows).
inline bool Resize(const std::string& path, std::int64_t size) {
  HANDLE h = CreateFileW(detail::Native(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER at;
  at.QuadPart = size;
  const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  return ok;
}

// Writes `bytes` at `offset` of an existing file, in place.
inline bool WriteAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
  HANDLE h = CreateFileW(detail::Native(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD done = 0;
  const bool ok = ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, &at) &&
                  done == bytes.size();
  CloseHandle(h);
  return ok;
}

inline void RemoveAll(const std::string& path) { detail::RemoveTree(detail::Native(path)); }

inline bool Rename(const std::string& from, const std::string& to) {
  return MoveFileExW(detail::Native(from).c_str(), detail::Native(to).c_str(), 0) != 0;
}

// What a name is, without following a link: "file", "folder", "link",
// "other", or "" when there is nothing.
inline std::string KindOf(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(detail::Native(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return "link";
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "folder" : "file";
}

inline std::string CurrentFolder() {
  wchar_t buf[32768];
  const DWORD n = GetCurrentDirectoryW(32768, buf);
  return WideToUtf8(std::wstring_view(buf, n));
}

inline bool ChangeFolder(const std::string& path) {
  std::wstring wide;
  return Utf8ToWide(path, wide) == 0 && SetCurrentDirectoryW(wide.c_str()) != 0;
}

inline bool MakeFifo(const std::string&, std::string& why) {
  why = "Windows has no FIFOs in folders";
  return false;
}

// A device that never ends when read.
inline std::string EndlessDevice() { return "\\\\.\\NUL"; }

// A read-only file; Windows refuses to delete one.
inline bool SetReadOnly(const std::string& path) {
  const std::wstring native = detail::Native(path);
  const DWORD attributes = GetFileAttributesW(native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         SetFileAttributesW(native.c_str(), attributes | FILE_ATTRIBUTE_READONLY);
}

// An exclusive lock on a file, as a live writer in another run holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    h_ = CreateFileW(detail::Native(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
    OVERLAPPED ov{};
    locked_ = h_ != INVALID_HANDLE_VALUE &&
              LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &ov);
  }
  ~HeldLock() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;
};

// Whether two existing paths are on one volume.
inline bool SameVolume(const std::string& a, const std::string& b) {
  auto serial = [](const std::string& path, DWORD& out) {
    HANDLE h = CreateFileW(detail::Native(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    out = info.dwVolumeSerialNumber;
    return ok;
  };
  DWORD sa = 0, sb = 0;
  if (!serial(a, sa) || !serial(b, sb)) return false;
  // Wine may give every drive one serial: the drive letter tells them apart.
  std::wstring ra(MAX_PATH, L'\0'), rb(MAX_PATH, L'\0');
  if (GetVolumePathNameW(detail::Native(a).c_str(), ra.data(), MAX_PATH) &&
      GetVolumePathNameW(detail::Native(b).c_str(), rb.data(), MAX_PATH) &&
      std::wstring(ra.c_str()) != std::wstring(rb.c_str()))
    return false;
  return sa == sb;
}

// A folder on another volume than TempBase(): ORVIK_SECOND_VOLUME, which
// scripts/wine-run sets to a drive on /dev/shm.
inline std::string SecondVolume(std::string& why) {
  const char* second = std::getenv("ORVIK_SECOND_VOLUME");
  if (!second || !*second) {
    why = "ORVIK_SECOND_VOLUME names no second volume (scripts/wine-run sets it)";
    return {};
  }
  if (!Exists(second) || SameVolume(second, TempBase())) {
    why = std::string("ORVIK_SECOND_VOLUME (") + second + ") is no other volume than " + TempBase();
    return {};
  }
  return second;
}

#else  // POSIX

inline std::string TempBase() { return "/tmp"; }

inline bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

inline std::string ReadFile(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buf[1 << 16];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

inline bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

inline std::int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

inline bool Resize(const std::string& path, std::int64_t size) {
  return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

inline bool WriteAt(const std::string& path, std::int64_t offset, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                  static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return ok;
}

inline void RemoveAll(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

inline bool Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

inline std::string KindOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISLNK(st.st_mode)) return "link";
  if (S_ISFIFO(st.st_mode)) return "fifo";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "device";
  return "other";
}

inline std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

inline bool ChangeFolder(const std::string& path) { return ::chdir(path.c_str()) == 0; }

inline bool MakeLink(const std::string& target, const std::string& link, std::string& why) {
  if (::symlink(target.c_str(), link.c_str()) == 0) return true;
  why = "cannot make a symbolic link here";
  return false;
}

inline bool MakeFifo(const std::string& path, std::string& why) {
  if (::mkfifo(path.c_str(), 0644) == 0) return true;
  why = "cannot make a FIFO here";
  return false;
}

inline std::string EndlessDevice() { return "/dev/zero"; }

inline bool SetReadOnly(const std::string& path) { return ::chmod(path.c_str(), 0444) == 0; }

class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
        locked_(fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0) {}
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_;
};

inline bool SameVolume(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// /dev/shm (tmpfs) where it is another file system than /tmp.
inline std::string SecondVolume(std::string& why) {
  // Some sandboxes mount /dev/shm read-only.
  if (!Exists("/dev/shm") || ::access("/dev/shm", W_OK) != 0) {
    why = "/dev/shm is missing or not writable here; no second volume";
    return {};
  }
  if (SameVolume("/dev/shm", "/tmp")) {
    why = "/dev/shm and /tmp are one file system here; no second volume";
    return {};
  }
  return "/dev/shm";
}

#endif

// A fresh folder under `base`, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& base = TempBase()) {
    std::random_device device;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::string name = "orvik-test-";
      for (int i = 0; i < 8; ++i) name += kLetters[device() % 36];
      const std::string path = base.empty() ? name : JoinPath(base, name);
      if (MakeFolder(path)) path_ = path;
    }
    if (path_.empty()) std::abort();
  }
  ~TempDir() {
#ifdef _WIN32
    detail::RemoveTree(detail::Native(path_));
#else
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
#endif
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

}  // namespace orvik::test
