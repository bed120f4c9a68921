// Stand-in Windows file services for the window until the engine's own land:
// reads and lists over the Win32 layer, copies with CopyFileW and moves,
// neither replacing anything. Not built once the engine compiles its run for Windows.
#include <windows.h>

#include <cerrno>

#include "files.h"
#include "native.h"

namespace orvik {
namespace {

class Win32Input : public InputFile {
 public:
  explicit Win32Input(win32::File file) : file_(std::move(file)) {}
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    std::size_t got = 0;
    if (int err = file_.ReadAt(offset, buf, n, got)) {
      errno = err;
      return -1;
    }
    return static_cast<std::int64_t>(got);
  }
  std::int64_t Size() override {
    std::int64_t size = 0;
    if (int err = file_.Size(size)) {
      errno = err;
      return -1;
    }
    return size;
  }

 private:
  win32::File file_;
};

class StopgapFiles : public FileServices {
 public:
  bool ListChk(const std::string& dir, std::vector<std::string>& names) override {
    std::vector<win32::Entry> entries;
    names.clear();
    if (win32::ListChk(dir, entries) != 0) return false;
    for (auto& e : entries) names.push_back(std::move(e.name));
    return true;
  }
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    win32::File file;
    if (int err = win32::OpenRead(path, file)) {
      errno = err;
      return nullptr;
    }
    return std::make_unique<Win32Input>(std::move(file));
  }
  int Copy(const std::string& src, const std::string& dst) override {
    std::wstring from, to;
    if (int err = win32::NativePath(src, from)) return err;
    if (int err = win32::NativePath(dst, to)) return err;
    // Never onto an existing file.
    return CopyFileW(from.c_str(), to.c_str(), TRUE) ? 0 : win32::LastErrno();
  }
  int Move(const std::string& src, const std::string& dst) override {
    return win32::MoveNoReplace(src, dst);
  }
  void RemoveStaleTemps(const std::string&) override {}
};

}  // namespace

FileServices& DefaultFiles() {
  static StopgapFiles files;
  return files;
}

}  // namespace orvik
