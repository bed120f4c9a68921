#include "run.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#include "catalogue.h"
#include "scan.h"
#include "hex.h"
#include "second_opinion.h"
#include "signatures.h"

namespace orvik {

namespace {

std::string g_decimal_separator = ".";

const std::string kSeparatorLine(26, '-');
constexpr const char* kArrow = " --> ";
constexpr const char* kPercent = " %";
// Reports one deep scan to the view.
class ScanReporter : public ScanObserver {
 public:
  explicit ScanReporter(RunView& view) : view_(view) {}
  void ScanStarted(std::int64_t size) override {
    progress_ = {true, 0, std::max<std::int64_t>(size, 0)};
    view_.ShowScan(progress_);
  }
  void ScanProgress(std::int64_t position) override {
    progress_.read = std::clamp<std::int64_t>(position, 0, progress_.size);
    view_.ShowScan(progress_);
  }
  void ScanFinished() override {
    progress_.active = false;
    view_.ShowScan(progress_);
  }
  void HandleInput() override { view_.HandleInput(); }
  bool StopRequested() override {
    stopped_ = stopped_ || view_.StopRequested();
    return stopped_;
  }
  // A scan ended by a stop request: its -1 is no answer.
  bool Stopped() const { return stopped_; }

 private:
  RunView& view_;
  orvik::ScanProgress progress_;
  bool stopped_ = false;
};

// The file bar as the run keeps it: it never passes the count.
class Files {
 public:
  explicit Files(RunView& view) : view_(view) { view_.ShowFiles(progress_); }
  void SetTotal(int total) {
    progress_.total = total;
    progress_.done = std::min(progress_.done, total);
    view_.ShowFiles(progress_);
  }
  void Step() {
    progress_.done = std::min(progress_.done + 1, progress_.total);
    view_.ShowFiles(progress_);
  }
  // "Bearbeite Datei 3 von 12"
  void ShowStatus() {
    view_.ShowStatus(std::string(Tr(Text::WorkingOnFile)) + std::to_string(progress_.done) +
                     std::string(Tr(Text::Of)) + std::to_string(progress_.total));
  }

  private:
  RunView& view_;
  FileProgress progress_;
};

// The number of entries; `error` gets why the folder cannot be listed, or 0.
int CountEntries(FileServices& files, const std::string& folder, int& error) {
  std::vector<std::string> names;
  error = files.ListChk(folder, names) ? 0 : errno;
  return static_cast<int>(std::min<std::size_t>(names.size(), std::numeric_limits<int>::max()));
}

// Remembers the read error of the file it wraps that lies first in the file,
// so that a fragment that could not be read is said, not just left
// unidentified. The deep scan may read a large file on two threads at once,
// in no fixed order; the first error in the file is the one a reader in
// order would have met.
class ReadWatch : public InputFile {
 public:
  explicit ReadWatch(std::unique_ptr<InputFile> file) : file_(std::move(file)) {}
  std::int64_t ReadAt(std::int64_t offset, void* buf, std::size_t n) override {
    const std::int64_t r = file_->ReadAt(offset, buf, n);
    if (r < 0) {
      const int err = errno != 0 ? errno : EIO;
      std::lock_guard lock(mutex_);
      if (offset < error_at_) error_ = err, error_at_ = offset;
    }
    return r;
  }
  std::int64_t Size() override { return file_->Size(); }
  int error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::unique_ptr<InputFile> file_;
  mutable std::mutex mutex_;
  int error_ = 0;
  std::int64_t error_at_ = std::numeric_limits<std::int64_t>::max();
};

// " !! Second opinion failed: FILE0007.CHK (reason)": the fragment keeps
// what the chain gave it.
void AskSecondOpinion(RunView& view, SecondOpinion& second_opinion, InputFile& file,
                      FileReport& report) {
  const Opinion said = second_opinion.Ask(file);
  if (said.failed) {
    report.opinion_error = said.error != 0          ? Reason(said.error)
                           : !said.message.empty() ? said.message
                                                   : std::string(Tr(Text::SecondOpinionUnknownError));
    view.AppendLog(" !! " + std::string(Tr(Text::SecondOpinionFailed)) + Printable(report.name) +
                   " (" + report.opinion_error + ")");
    return;
  }
  report.magic_ext = said.ext;
  report.ext = ChosenExt(report.rule_ext, said.ext);
}

// The folders as the system resolves what was typed (on Windows "/" as "\",
// "x." as "x", relative from the current folder), once for the whole run:
// every path made from them, used and shown, is then spelled one way. A
// blank field stays blank, to be refused.
RunSettings Resolved(RunSettings settings) {
  for (std::string* folder : {&settings.source, &settings.output})
    if (!Trim(*folder).empty()) *folder = NormalizePath(*folder);
  return settings;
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

std::string FormatBytes(std::int64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) value /= 1024.0, ++unit;
  return (unit == 0 ? std::to_string(bytes) : FormatPercent(value)) + " " + kUnits[unit];
}

std::string ByteProgressText(const ByteProgress& progress, Text what) {
  return std::string(Tr(what)) + FormatPercent(100.0 * progress.Fraction()) + " % (" +
         FormatBytes(progress.read) + " / " + FormatBytes(progress.size) + ")";
}

FileReport ProcessChkFile(RunView& view, FileServices& files, const RunSettings& settings,
                          const std::string& name, SecondOpinion* second_opinion) {
  FileReport report;
  report.name = name;

  unsigned char header[128];
  std::int64_t got = 0;
  // The fragment being examined, open from here until before it is copied
  // or moved; the deep scan reads it through this handle.
  std::unique_ptr<InputFile> CurFile;
  ReadWatch* watch = nullptr;
  // An empty source field must not make "/" + name of the path.
  if (!Trim(settings.source).empty()) {
    report.path = JoinPath(settings.source, name);
    if (auto file = files.OpenRead(report.path)) {
      report.size = file->Size();
      CurFile = std::make_unique<ReadWatch>(std::move(file));
      watch = static_cast<ReadWatch*>(CurFile.get());
    } else {
      // Folders, links, FIFOs and devices are no fragments: nothing to say.
      report.error = errno == EISDIR || errno == EINVAL ? 0 : errno;
    }
  } else {
    report.error = kNoSourceFolder;
  }
  if (CurFile) got = std::max<std::int64_t>(CurFile->ReadAt(0, header, sizeof header), 0);

  {
    const std::string hex = BufToHex(header, got);
    ScanReporter scan(view);
    const ChainAnswer chain = IdentifyExtRow(hex, [&](const ScanRule& rule) -> std::int32_t {
      if (!CurFile || scan.Stopped()) return -1;
      return ScanFile(*CurFile, rule, &scan);
    });
    if (scan.Stopped()) {
      // The chain's answer after a cut-short scan may be wrong: the fragment
      // stays unnamed and where it is.
      report.error = ECANCELED;
      view.AppendLog(FailureLine(FailedOp::Scan, name, report.error));
      return report;
    }
    report.rule_ext = Trim(chain.ext).empty() ? std::string() : chain.ext;
    report.row = chain.row;
    report.ext = report.rule_ext;
  }
  if (second_opinion && CurFile && got > 0 && WantsSecondOpinion(report.rule_ext))
    AskSecondOpinion(view, *second_opinion, *CurFile, report);
  if (watch) report.error = watch->error();
  CurFile.reset();  // closed before anything is copied or moved

  if (report.ext.empty()) {
    // Not found because the whole folder went (a stick pulled out): the run
    // says that once and ends, rather than once for every fragment left.
    if (report.error == ENOENT && !files.IsFolder(settings.source))
      report.error = kSourceFolderGone;
    else if (report.error)
      view.AppendLog(FailureLine(FailedOp::Read, name, report.error));
    return report;
  }
  report.error = 0;  // a read error after the deciding data leaves the answer standing

  view.AppendLog(kArrow + Printable(name) + std::string(Tr(Text::IdentifiedAs)) + report.ext +
                 std::string(Tr(Text::IdentifiedAfter)) +
                 (report.ext != report.rule_ext ? std::string(Tr(Text::SecondOpinionMark)) : ""));

  if (settings.mode == Mode::Neither) return report;
  const std::string source = JoinPath(settings.source, name);
  const std::string target = JoinPath(settings.output, name + report.ext);
  const bool move = settings.mode == Mode::Move;
  bool copying = false;
  struct Restore {
    FileServices& files;
    FileServices::CopyProgress before;
    ~Restore() { files.SetCopyProgress(std::move(before)); }
  } restore{files, files.SetCopyProgress([&](std::int64_t done, std::int64_t size) {
              copying = true;
              view.ShowCopy({true, done, size}, settings.mode);
            })};
  // An empty field would send the file to "/" + name: nothing is written.
  report.error = Trim(settings.source).empty()   ? kNoSourceFolder
                 : Trim(settings.output).empty() ? kNoOutputFolder
                 : move                     ? files.Move(source, target)
                                            : files.Copy(source, target);
  if (copying) view.ShowCopy({false, 0, 0}, settings.mode);
  if (report.error != 0)
    view.AppendLog(FailureLine(move ? FailedOp::Move : FailedOp::Copy, name, report.error));
  else
    report.action = move ? FileReport::Action::Moved : FileReport::Action::Copied;
  return report;
}

RunTotals RecoveryRun(RunView& view, FileServices& files, SecondOpinion* second_opinion) {
  RunTotals totals;
  Files bar(view);
  // Read once: what the user changes during the run prepares the next one.
  const RunSettings settings = Resolved(view.Settings());

  if (Trim(settings.source).empty()) {
    view.AppendLog(std::string(Tr(Text::PointToSource)));
    totals.refused = true;
    return totals;
  }
  if (Trim(settings.output).empty()) {
    view.AppendLog(std::string(Tr(Text::PointToOutput)));
    totals.refused = true;
    return totals;
  }

  // Listing a folder of 100,000 entries or copying a fragment of many
  // gigabytes lets the front end handle input meanwhile, as the run does
  // between files.
  // A stop request cuts such a copy short too.
  struct RestoreHandleInput {
    FileServices& files;
    std::function<void()> before;
    std::function<bool()> stop_before;
    ~RestoreHandleInput() {
      files.SetHandleInput(std::move(before));
      files.SetStopRequested(std::move(stop_before));
    }
  } restore{files, files.SetHandleInput([&view] { view.HandleInput(); }),
            files.SetStopRequested([&view] { return view.StopRequested(); })};

  view.ClearLog();
  view.AppendLog(std::string(Tr(Text::Working)));
  view.AppendLog(kSeparatorLine);
  view.HandleInput();

  // Temporary files that a killed run left in the output folder; a run that
  // neither copies nor moves writes nowhere, not even there.
  if (settings.mode != Mode::Neither) files.RemoveStaleTemps(settings.output);

  int list_error = 0;
  totals.files = CountEntries(files, settings.source, list_error);
  totals.listed = list_error == 0;
  totals.folder_error = list_error;
  bar.SetTotal(totals.files);
  view.HandleInput();
  view.AppendLog(std::to_string(totals.files) + std::string(Tr(Text::FilesFound)));
  if (list_error) view.AppendLog(FolderFailureLine(settings.source, list_error));

  // The processing listing is taken whole before the first file is touched,
  // so files moved away meanwhile cannot disturb it. Files go in name order,
  // so the log reads in name order: taken one at a time from a heap, which
  // is built in linear time, so that a folder of 100,000 fragments does not
  // keep the window waiting for a sort before its first file.
  std::vector<std::string> names;
  const bool listed_ok = files.ListChk(settings.source, names);
  if (!listed_ok && !list_error) {
    totals.folder_error = errno;
    view.AppendLog(FolderFailureLine(settings.source, totals.folder_error));
    totals.listed = false;
  }
  // A missing output folder is made before the first fragment, as a user
  // who names a new one expects; if it cannot be, no fragment is touched.
  if (listed_ok && !names.empty() && settings.mode != Mode::Neither) {
    bool created = false;
    if (const int err = files.MakeFolders(settings.output, created)) {
      view.AppendLog(OutputFolderFailureLine(settings.output, err));
      totals.output_error = err;
      names.clear();
    } else if (created) {
      view.AppendLog(std::string(Tr(Text::OutputCreated)) + Printable(settings.output));
      view.OutputFolderCreated(settings.output);
    }
  }
  if (listed_ok && !names.empty()) {
    const auto later = std::greater<>();
    std::make_heap(names.begin(), names.end(), later);
    for (auto end = names.end(); end != names.begin(); --end) {
      if (view.StopRequested()) {
        totals.stopped = true;
        break;
      }
      std::pop_heap(names.begin(), end, later);
      const FileReport report = ProcessChkFile(view, files, settings, *(end - 1), second_opinion);
      if (!report.ext.empty()) ++totals.identified;
      if (report.error != 0 || !report.opinion_error.empty()) ++totals.failures;
      view.FileDone(report);
      if (report.error == ECANCELED) {  // a stop request cut its scan or copy short
        totals.stopped = true;
        break;
      }
      if (report.error == kSourceFolderGone) {
        view.AppendLog(SourceGoneLine(settings.source));
        totals.listed = false;
        totals.folder_error = kSourceFolderGone;
        break;
      }
      bar.Step();
      bar.ShowStatus();
      view.HandleInput();
    }
    bar.Step();
    bar.ShowStatus();
    view.HandleInput();
  }

  view.AppendLog(kSeparatorLine);
  if (totals.files > 0) {
    view.AppendLog(std::string(Tr(Text::Statistic)));
    view.AppendLog(std::string(Tr(Text::ChkFiles)) + std::to_string(totals.files));
    view.AppendLog(std::string(Tr(Text::Identified)) + std::to_string(totals.identified));
    view.AppendLog(std::string(Tr(Text::Quota)) +
                   FormatPercent(static_cast<double>(totals.identified) / totals.files * 100.0) +
                   kPercent);
    view.AppendLog(kSeparatorLine);
  }
  view.AppendLog(std::string(Tr(Text::End)));
  view.AppendLog(std::string(Tr(Text::HopeHelped)));
  return totals;
}

}  // namespace orvik
