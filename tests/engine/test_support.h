// Shared fixtures of the engine tests: temporary folders and a recording view.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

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

// Behaves like the main window's controls and records what the run shows.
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
  int events = 0;
  std::function<void()> on_events;  // runs inside ProcessEvents, like a click would

  std::string SourceFolder() override { return source; }
  std::string OutputFolder() override { return output; }
  int Mode() override { return mode; }
  void ClearLog() override { log.clear(); }
  void AppendLog(const std::string& line) override { log.push_back(line); }
  void SetStatus(const std::string& text) override {
    status = text;
    statuses.push_back(text);
  }
  void SetFileMinimum(int v) override {
    file_min = v;
    Clamp();
  }
  void SetFileMaximum(int v) override {
    file_max = v;
    Clamp();
  }
  void SetFilePosition(int v) override {
    file_pos = v;
    Clamp();
  }
  int FilePosition() override { return file_pos; }
  void SetScanRange(int lo, int hi) override {
    scan_min = lo;
    scan_max = hi;
  }
  void SetScanPosition(int v) override { scan_pos = v; }
  void SetScanVisible(bool v) override { scan_visible = v; }
  void ProcessEvents() override {
    ++events;
    if (on_events) on_events();
  }

 private:
  void Clamp() {
    if (file_max < file_min) file_max = file_min;
    if (file_pos > file_max) file_pos = file_max;
    if (file_pos < file_min) file_pos = file_min;
  }
};

}  // namespace orvik::test
