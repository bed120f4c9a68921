#include "run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <limits>
#include <vector>

#include "catalogue.h"
#include "deepscan.h"
#include "hex.h"
#include "signatures.h"

namespace orvik {

std::unique_ptr<InputFile> CurFile;

namespace {

std::string g_decimal_separator = ".";

const std::string kSeparatorLine(26, '-');
constexpr const char* kArrow = " --> ";
constexpr const char* kPercent = " %";
constexpr char kPathSeparator = '/';

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

// Drives ProgressBar2 for one scan. Sizes beyond the bar's int range are
// scaled down so the bar still shows the fraction read.
class ScanBar : public ScanObserver {
 public:
  explicit ScanBar(RunView& view) : view_(view) {}
  void ScanStarted(std::int64_t size) override {
    shift_ = 0;
    while ((size >> shift_) > std::numeric_limits<int>::max()) ++shift_;
    size_ = std::max<std::int64_t>(size, 0);
    view_.SetScanRange(0, static_cast<int>(size_ >> shift_));
    view_.SetScanPosition(0);
    view_.SetScanVisible(true);
  }
  void ScanProgress(std::int64_t position) override {
    position = std::clamp<std::int64_t>(position, 0, size_);
    view_.SetScanPosition(static_cast<int>(position >> shift_));
  }
  void ScanFinished() override { view_.SetScanVisible(false); }
  void ScanIdle() override { view_.ProcessEvents(); }

 private:
  RunView& view_;
  int shift_ = 0;
  std::int64_t size_ = 0;
};

void SetStatusLine(RunView& view, int file_count) {
  view.SetStatus(GetLangText(4) + std::to_string(view.FilePosition()) + GetLangText(5) +
                 std::to_string(file_count));
}

int CountEntries(FileServices& files, const std::string& folder) {
  std::vector<std::string> names;
  files.ListChk(folder, names);
  return static_cast<int>(std::min<std::size_t>(names.size(), std::numeric_limits<int>::max()));
}

}  // namespace

void SetDecimalSeparator(std::string separator) {
  g_decimal_separator = separator.empty() ? "." : std::move(separator);
}

std::string FormatPercent(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (ec != std::errc()) return "0" + g_decimal_separator + "00";
  std::string text(buf, end);
  if (auto dot = text.find('.'); dot != std::string::npos) text.replace(dot, 1, g_decimal_separator);
  return text;
}

std::int32_t ProcessChkFile(RunView& view, FileServices& files, const std::string& name) {
  unsigned char header[128];
  std::int64_t got = 0;

  CurFile = files.OpenRead(JoinPath(view.SourceFolder(), name));
  if (CurFile) got = std::max<std::int64_t>(CurFile->ReadAt(0, header, sizeof header), 0);

  std::string ext;
  {
    const std::string hex = BufToHex(header, got);
    ScanBar bar(view);
    ext = IdentifyExt(hex, [&](const ScanRule& rule) -> std::int32_t {
      if (!CurFile) return -1;
      return ScanFile(*CurFile, rule, &bar);
    });
  }
  CurFile.reset();  // closed before anything is copied or moved

  if (Trim(ext).empty()) return 0;

  view.AppendLog(kArrow + name + GetLangText(12) + ext + GetLangText(13));

  const int mode = view.Mode();
  if (mode == 0 || mode == 1) {
    const std::string source = JoinPath(view.SourceFolder(), name);
    const std::string target = JoinPath(view.OutputFolder(), name + ext);
    const int err = mode == 1 ? files.Move(source, target) : files.Copy(source, target);
    if (err != 0)
      view.AppendLog(FailureLine(mode == 1 ? FailedOp::Move : FailedOp::Copy, name, err));
  }
  return 1;
}

void RecoveryRun(RunView& view, FileServices& files) {
  view.SetFileMinimum(0);
  view.SetFileMaximum(0);
  view.SetFilePosition(0);
  std::int32_t identified = 0;

  if (Trim(view.SourceFolder()).empty()) {
    view.AppendLog(GetLangText(0));
    return;
  }
  if (Trim(view.OutputFolder()).empty()) {
    view.AppendLog(GetLangText(1));
    return;
  }

  // Listing a folder of 100,000 entries or copying a fragment of many
  // gigabytes lets the window process events meanwhile, as the run does
  // between files.
  struct RestoreIdle {
    FileServices& files;
    std::function<void()> before;
    ~RestoreIdle() { files.SetIdle(std::move(before)); }
  } restore{files, files.SetIdle([&view] { view.ProcessEvents(); })};

  view.ClearLog();
  view.AppendLog(GetLangText(2));
  view.AppendLog(kSeparatorLine);
  view.ProcessEvents();

  const int file_count = CountEntries(files, view.SourceFolder());
  view.SetFileMaximum(file_count);
  view.ProcessEvents();
  view.AppendLog(std::to_string(file_count) + GetLangText(3));

  // The processing listing is taken whole before the first file is touched,
  // so files moved away meanwhile cannot disturb it. Files go in name order,
  // so the log reads in name order: taken one at a time from a heap, which
  // is built in linear time, so that a folder of 100,000 fragments does not
  // keep the window waiting for a sort before its first file.
  std::vector<std::string> names;
  if (files.ListChk(view.SourceFolder(), names) && !names.empty()) {
    const auto later = std::greater<>();
    std::make_heap(names.begin(), names.end(), later);
    for (auto end = names.end(); end != names.begin(); --end) {
      std::pop_heap(names.begin(), end, later);
      const std::string& name = *(end - 1);
      identified += ProcessChkFile(view, files, name);
      view.SetFilePosition(view.FilePosition() + 1);
      SetStatusLine(view, file_count);
      view.ProcessEvents();
    }
    view.SetFilePosition(view.FilePosition() + 1);
    SetStatusLine(view, file_count);
    view.ProcessEvents();
  }

  view.AppendLog(kSeparatorLine);
  if (file_count > 0) {
    view.AppendLog(GetLangText(6));
    view.AppendLog(GetLangText(7) + std::to_string(file_count));
    view.AppendLog(GetLangText(8) + std::to_string(identified));
    view.AppendLog(GetLangText(9) +
                   FormatPercent(static_cast<double>(identified) / file_count * 100.0) + kPercent);
    view.AppendLog(kSeparatorLine);
  }
  view.AppendLog(GetLangText(10));
  view.AppendLog(GetLangText(11));
}

}  // namespace orvik
