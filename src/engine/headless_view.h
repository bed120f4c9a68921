// A run without a window: fixed folders and mode, nothing shown. Only the
// file bar is kept, since the run reads its position back.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "run.h"

namespace orvik {

class HeadlessView : public RunView {
 public:
  HeadlessView(std::string source, std::string output, int mode)
      : source_(std::move(source)), output_(std::move(output)), mode_(mode) {}
  std::string SourceFolder() override { return source_; }
  std::string OutputFolder() override { return output_; }
  int Mode() override { return mode_; }
  void ClearLog() override {}
  void AppendLog(const std::string&) override { ++lines_; }
  void SetStatus(const std::string&) override {}
  void SetFileMinimum(int) override {}
  void SetFileMaximum(int value) override { maximum_ = value; }
  void SetFilePosition(int value) override { position_ = std::min(value, maximum_); }
  int FilePosition() override { return position_; }
  void SetScanRange(int, int) override {}
  void SetScanPosition(int) override {}
  void SetScanVisible(bool) override {}
  void ProcessEvents() override {}
  // Log lines the run wrote.
  int lines() const { return lines_; }

 private:
  std::string source_, output_;
  int mode_;
  int maximum_ = 0, position_ = 0, lines_ = 0;
};

}  // namespace orvik
