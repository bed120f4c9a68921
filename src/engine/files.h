// File services of a recovery run, over POSIX.
//
// What users rely on:
//  - Move never replaces an existing file, on one file system or across two.
//    Across file systems the fragment is copied, flushed to disk and removed
//    only once the copy is complete; any failure leaves the fragment where it
//    was and no output file.
//  - Copy writes into a temporary file in the output folder and renames it
//    into place, so a failure never leaves a half-written or half-replaced
//    output file. Replacing an earlier copy of the same name is allowed.
//  - Every failure comes back as an errno value, so the run can say why.
//
// The system calls go through `Sys`, which tests override to inject faults
// that a real file system run as root cannot produce.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvik {

// Temporary files start with this prefix and end in ".tmp", so a listing
// for fragments never mistakes one for a fragment.
inline constexpr const char* kTempPrefix = ".orvik-";

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes at offset: the number read (0 at the end), or -1 with
  // errno set.
  virtual std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) = 0;
  // Current size in bytes, or -1 with errno set.
  virtual std::int64_t Size() = 0;
};

class FileServices {
 public:
  virtual ~FileServices() = default;
  // Names (without folder) of the entries of `dir` that end in ".chk" in any
  // case, every kind of entry admitted. False when the folder cannot be read.
  virtual bool ListChk(const std::string& dir, std::vector<std::string>& names) = 0;
  // Opens a regular file for reading. Symbolic links are not followed; FIFOs,
  // devices, sockets and folders are refused. Null on failure (errno set).
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  // 0 on success, otherwise an errno value.
  virtual int Copy(const std::string& src, const std::string& dst) = 0;
  virtual int Move(const std::string& src, const std::string& dst) = 0;

  // Called now and then during a long operation, so that the window does
  // not freeze: every 1024 entries of a listing, and between the blocks of a
  // copy while more is to come (also of the copy that a move across file
  // systems makes). Returns the one it replaces.
  std::function<void()> SetIdle(std::function<void()> idle) {
    return std::exchange(idle_, std::move(idle));
  }

 protected:
  void Idle() const {
    if (idle_) idle_();
  }

 private:
  std::function<void()> idle_;
};

// The system calls that PosixFiles makes. Each returns what the call of the
// same name returns and sets errno the same way.
class Sys {
 public:
  virtual ~Sys() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Pread(int fd, void* buf, std::size_t n, off_t offset);
  virtual ssize_t Write(int fd, const void* buf, std::size_t n);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  // renameat2 with RENAME_NOREPLACE when no_replace is set, rename otherwise.
  virtual int Rename(const char* from, const char* to, bool no_replace);
  virtual int Link(const char* from, const char* to);
  virtual int Unlink(const char* path);
};

class PosixFiles : public FileServices {
 public:
  PosixFiles();
  explicit PosixFiles(Sys& sys) : sys_(sys) {}
  bool ListChk(const std::string& dir, std::vector<std::string>& names) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  int Copy(const std::string& src, const std::string& dst) override;
  int Move(const std::string& src, const std::string& dst) override;

 private:
  int CopyToTemp(const std::string& src, const std::string& dst_dir, bool flush, std::string& temp);
  int PlaceNoReplace(const std::string& from, const std::string& to);
  Sys& sys_;
};

// The process-wide real file services.
FileServices& DefaultFiles();

// True for names ending in ".chk" in any case.
bool IsChkName(const std::string& name);

}  // namespace orvik
