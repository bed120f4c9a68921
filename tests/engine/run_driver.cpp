// Runs one recovery over real folders with a view that shows nothing, so a
// test can kill the process at any moment of a run.
//   run_driver copy|move|none SOURCE OUTPUT
#include <cstdio>
#include <string>

#include "run.h"

namespace {

class SilentView : public orvik::RunView {
 public:
  SilentView(std::string source, std::string output, int mode)
      : source_(std::move(source)), output_(std::move(output)), mode_(mode) {}
  std::string SourceFolder() override { return source_; }
  std::string OutputFolder() override { return output_; }
  int Mode() override { return mode_; }
  void ClearLog() override {}
  void AppendLog(const std::string&) override {}
  void SetStatus(const std::string&) override {}
  void SetFileMinimum(int) override {}
  void SetFileMaximum(int value) override { maximum_ = value; }
  void SetFilePosition(int value) override { position_ = std::min(value, maximum_); }
  int FilePosition() override { return position_; }
  void SetScanRange(int, int) override {}
  void SetScanPosition(int) override {}
  void SetScanVisible(bool) override {}
  void ProcessEvents() override {}

 private:
  std::string source_, output_;
  int mode_;
  int maximum_ = 0, position_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s copy|move|none SOURCE OUTPUT\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  SilentView view(argv[2], argv[3], mode == "copy" ? 0 : mode == "move" ? 1 : -1);
  orvik::RecoveryRun(view, orvik::DefaultFiles());
  return 0;
}
