// What the Win32 layer's tests do with a native file beyond what the layer
// itself needs: write and flush it whole, ask its size, ask what a path is.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

#include "win32/native.h"

namespace orvik::test {

// Writes all n bytes at the file position.
inline int WriteAll(win32::File& file, const void* buf, std::size_t n) {
  if (!file.is_open()) return EBADF;
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    DWORD done = 0;
    if (!WriteFile(file.handle(), p, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &done, nullptr))
      return win32::LastErrno();
    if (done == 0) return EIO;
    p += done;
    n -= done;
  }
  return 0;
}

inline int Flush(win32::File& file) {
  if (!file.is_open()) return EBADF;
  return FlushFileBuffers(file.handle()) ? 0 : win32::LastErrno();
}

inline int SizeOf(win32::File& file, std::int64_t& size) {
  if (!file.is_open()) return EBADF;
  LARGE_INTEGER li;
  if (!GetFileSizeEx(file.handle(), &li)) return win32::LastErrno();
  size = li.QuadPart;
  return 0;
}

// Up to n bytes at offset through the layer's positioned read; EBADF when
// nothing is open.
inline int ReadAt(win32::File& file, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (!file.is_open()) return EBADF;
  return win32::ReadAt(file.handle(), offset, buf, n, got);
}

// What is at `path`, without following a reparse point (lstat's question).
inline int KindOf(const std::string& path, win32::EntryKind& kind) {
  std::wstring native;
  if (int err = win32::NativePath(path, native)) return err;
  const DWORD attributes = GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastErrno();
  kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? win32::EntryKind::kReparsePoint
         : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? win32::EntryKind::kFolder
                                                     : win32::EntryKind::kFile;
  return 0;
}

}  // namespace orvik::test
