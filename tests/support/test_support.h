// Shared fixtures of the engine and command-line tests: scratch folders
// (scratch.h), hex fixtures, a JPEG fragment and a recording view.
#pragma once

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
#include "scratch.h"

namespace orvik::test {

namespace fs = std::filesystem;

// Bytes from hex digits, for readable fixtures.
inline std::string Bytes(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A JPEG fragment of `size` bytes (at least its header): the chain's answer
// is ".jpg" without a deep scan.
inline std::string Jpeg(std::size_t size) {
  std::string bytes = Bytes("FFD8FFE000104A464946");
  bytes.resize(std::max(size, bytes.size()), 'j');
  return bytes;
}

// Whether a name in an output folder is one of the run's temporary files,
// judged by the name's form alone (not by the engine's own test).
inline bool IsTemp(const std::string& name) {
  return name.rfind(kTempPrefix, 0) == 0 && name.size() > 4 &&
         name.compare(name.size() - 4, 4, ".tmp") == 0;
}

// Records what the run shows, as a window would show it.
class RecordingView : public RunWindow {
 public:
  std::string source, output;
  Mode mode = Mode::Move;
  std::vector<std::string> log;
  std::string status;
  std::vector<std::string> statuses;
  int file_min = -1, file_max = -1, file_pos = -1;
  int scan_min = 0, scan_max = 100, scan_pos = 0;
  bool scan_visible = true;
  ScanProgress scan;
  std::vector<ByteProgress> copies;  // every ShowCopy
  std::vector<FileReport> reports;
  int events = 0;
  std::function<void()> on_events;  // runs inside HandleInput, like a click would
  bool stop = false;                // what StopRequested answers

  RunSettings Settings() override { return {source, output, mode}; }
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
  void ShowCopy(const ByteProgress& p, Mode) override { copies.push_back(p); }
  void HandleInput() override {
    ++events;
    if (on_events) on_events();
  }
  bool StopRequested() override { return stop; }
  void FileDone(const FileReport& report) override { reports.push_back(report); }
};

}  // namespace orvik::test
