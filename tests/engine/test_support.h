// Shared fixtures of the engine tests: temporary folders and a recording view.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "run.h"

namespace orvik::test {

namespace fs = std::filesystem;

// A fresh folder under `base`, removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& base = "/tmp") {
    std::string tmpl = base + "/orvik-test-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Why /dev/shm cannot serve as a second file system beside /tmp here, or ""
// when it can: it must exist, be writable (some sandboxes mount it read-only)
// and lie on another device.
inline std::string NoSecondFileSystem() {
  struct stat shm, tmp;
  if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0)
    return "/dev/shm is missing or not writable here; no cross-device case";
  if (::stat("/tmp", &tmp) == 0 && shm.st_dev == tmp.st_dev)
    return "/dev/shm and /tmp are one file system here; no cross-device case";
  return {};
}

// Entries of a folder, sorted, without "." and "..".
inline std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Bytes from hex digits, for readable fixtures.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Records what the run shows. `mode` is the window's option index (0 copy,
// 1 move, anything else neither), so tests read like a user's clicks.
class RecordingView : public RunView {
 public:
  std::string source, output;
  int mode = 1;
  std::vector<std::string> log;
  std::string status;
  std::vector<std::string> statuses;
  int file_min = -1, file_max = -1, file_pos = -1;
  int scan_min = 0, scan_max = 100, scan_pos = 0;
  bool scan_visible = true;
  ScanProgress scan;
  std::vector<FileReport> reports;
  int events = 0;
  std::function<void()> on_events;  // runs inside HandleInput, like a click would

  RunSettings Settings() override { return {source, output, ModeOfIndex(mode)}; }
  void ClearLog() override { log.clear(); }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  void ShowStatus(const std::string& text) override {
    status = text;
    statuses.push_back(text);
  }
  void ShowFiles(const FileProgress& p) override {
    file_min = 0;
    file_max = p.total;
    file_pos = p.done;
  }
  void ShowScan(const ScanProgress& p) override {
    scan = p;
    scan_min = 0;
    scan_max = static_cast<int>(std::min<std::int64_t>(p.size, INT32_MAX));
    scan_pos = static_cast<int>(std::min<std::int64_t>(p.read, INT32_MAX));
    scan_visible = p.active;
  }
  void HandleInput() override {
    ++events;
    if (on_events) on_events();
  }
  void FileDone(const FileReport& report) override { reports.push_back(report); }
};

}  // namespace orvik::test
