// The few POSIX calls that the shared engine tests make and MinGW lacks,
// over the C runtime. Force-included (-include) into those tests' Windows
// build only; with _FILE_OFFSET_BITS=64, off_t and ftruncate are 64-bit.
#pragma once

#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

// A new folder named by replacing the template's trailing XXXXXX.
inline char* mkdtemp(char* tmpl) {
  const std::size_t n = std::strlen(tmpl);
  if (n < 6 || std::strcmp(tmpl + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = n - 6; i < n; ++i) tmpl[i] = kLetters[device() % 36];
    if (::_mkdir(tmpl) == 0) return tmpl;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

// The C runtime sees no links: stat is what lstat would say.
inline int lstat(const char* path, struct stat* st) { return ::stat(path, st); }

inline ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_write(fd, buf, static_cast<unsigned>(n));
}
