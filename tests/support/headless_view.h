// A run without a front end: fixed folders and mode, nothing shown.
#pragma once

#include <string>
#include <utility>

#include "run.h"

namespace orvik::test {

class HeadlessView : public RunView {
 public:
  HeadlessView(std::string source, std::string output, Mode mode)
      : settings_{std::move(source), std::move(output), mode} {}
  RunSettings Settings() override { return settings_; }
  void AppendLog(const std::string&) override { ++lines_; }
  // Log lines the run wrote.
  int lines() const { return lines_; }

 private:
  RunSettings settings_;
  int lines_ = 0;
};

}  // namespace orvik::test
