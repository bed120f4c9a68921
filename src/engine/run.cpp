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

int CountEntries(FileServices& files, const std::string& folder, int& error) {
  std::vector<std::string> names;
  error = files.ListChk(folder, names) ? 0 : errno;
  return static_cast<int>(std::min<std::size_t>(names.size(), std::numeric_limits<int>::max()));
}

// Remembers the first read error of the file it wraps, so that a fragment
// that could not be read is said, not just left unidentified.
class ReadWatch : public InputFile {
 public:
  explicit ReadWatch(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    const std::int64_t r = file_->ReadAt(offset, buf, n);
    if (r < 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return r;
  }
  std::int64_t Size() override { return file_->Size(); }
  int error() const { return error_; }

 private:
  std::unique_ptr<InputFile> file_;
  int error_ = 0;
};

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

  // An emptied source field must not make "/" + name of the path.
  int read_error = kNoSourceFolder;
  ReadWatch* watch = nullptr;
  if (const std::string folder = view.SourceFolder(); !Trim(folder).empty()) {
    if (auto file = files.OpenRead(JoinPath(folder, name))) {
      read_error = 0;
      CurFile = std::make_unique<ReadWatch>(std::move(file));
      watch = static_cast<ReadWatch*>(CurFile.get());
    } else {
      // Folders, links, FIFOs and devices are no fragments: nothing to say.
      read_error = errno == EISDIR || errno == EINVAL ? 0 : errno;
    }
  }
  if (CurFile) got = std::max<std::int64_t>(CurFile->ReadAt(0, header, sizeof header), 0);

  std::string ext;
  {
    const std::string hex = BufToHex(header, got);
    ScanBar bar(view);
    ext = IdentifyExt(hex, [&](const std::vector<std::string>& patterns) -> std::int32_t {
      if (!CurFile) return -1;
      return ScanFile(*CurFile, patterns, &bar);
    });
  }
  if (watch) read_error = watch->error();
  CurFile.reset();  // closed before anything is copied or moved

  if (Trim(ext).empty()) {
    if (read_error) view.AppendLog(FailureLine(FailedOp::Read, name, read_error));
    return 0;
  }

  view.AppendLog(kArrow + name + GetLangText(12) + ext + GetLangText(13));

  const int mode = view.Mode();
  if (mode == 0 || mode == 1) {
    const std::string source_folder = view.SourceFolder(), output_folder = view.OutputFolder();
    const std::string source = JoinPath(source_folder, name);
    const std::string target = JoinPath(output_folder, name + ext);
    // An emptied field would send the file to "/" + name: nothing is written.
    const int err = Trim(source_folder).empty()   ? kNoSourceFolder
                    : Trim(output_folder).empty() ? kNoOutputFolder
                    : mode == 1                   ? files.Move(source, target)
                                                  : files.Copy(source, target);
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

  // Temporary files that a killed run left in the output folder.
  files.RemoveStaleTemps(view.OutputFolder());

  int list_error = 0;
  const int file_count = CountEntries(files, view.SourceFolder(), list_error);
  view.SetFileMaximum(file_count);
  view.ProcessEvents();
  view.AppendLog(std::to_string(file_count) + GetLangText(3));
  if (list_error) view.AppendLog(FolderFailureLine(view.SourceFolder(), list_error));

  // The processing listing is taken whole before the first file is touched,
  // so files moved away meanwhile cannot disturb it. Files go in name order,
  // so the log reads in name order: taken one at a time from a heap, which
  // is built in linear time, so that a folder of 100,000 fragments does not
  // keep the window waiting for a sort before its first file.
  std::vector<std::string> names;
  const std::string listed = view.SourceFolder();
  const bool listed_ok = files.ListChk(listed, names);
  if (!listed_ok && !list_error) view.AppendLog(FolderFailureLine(listed, errno));
  if (listed_ok && !names.empty()) {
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
