// The few POSIX calls that the shared engine tests make and MinGW lacks,
// over the C runtime. Force-included (-include) into those tests' Windows
// build only; with _FILE_OFFSET_BITS=64, off_t and ftruncate are 64-bit.
#pragma once

#include <direct.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <fcntl.h>
#include <share.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// MinGW's mkstemp opens the file for this process alone (_SH_DENYRW), so the
// file services could not open it while the test holds it, as they can on
// POSIX systems. This one shares it.
inline int orvik_test_mkstemp(char* tmpl) {
  const std::size_t n = std::strlen(tmpl);
  if (n < 6 || std::strcmp(tmpl + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = n - 6; i < n; ++i) tmpl[i] = kLetters[device() % 36];
    const int fd = ::_sopen(tmpl, _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}
#define mkstemp orvik_test_mkstemp

// The C runtime sees no links: stat is what lstat would say.
inline int lstat(const char* path, struct stat* st) { return ::stat(path, st); }

inline ssize_t pwrite(int fd, const void* buf, std::size_t n, off_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_write(fd, buf, static_cast<unsigned>(n));
}
