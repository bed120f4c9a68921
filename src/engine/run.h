// The recovery run: what pressing Go does, for every front end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files.h"
#include "texts.h"

namespace orvik {

class SecondOpinion;

// What happens to an identified fragment.
enum class Mode { Copy, Move, Neither };

// What the run reads from its front end, once, as it starts (when Go is
// pressed): a folder edited or an option changed in the middle of a run
// prepares the next run and cannot send this one's files elsewhere.
struct RunSettings {
  std::string source;  // the source folder text, exactly as the user gave it
  std::string output;  // the output folder text, exactly as the user gave it
  Mode mode = Mode::Neither;
};

// Files done and the total counted. Done never exceeds the total: entries
// that appear after counting are processed but not counted past it.
struct FileProgress {
  int done = 0;
  int total = 0;
};

// The deep scan or the copy of one fragment: bytes read or written of its
// size. Between scans it keeps the last scan's figures with `active` false.
struct ByteProgress {
  bool active = false;
  std::int64_t read = 0;
  std::int64_t size = 0;
  double Fraction() const { return size > 0 ? static_cast<double>(read) / size : 0.0; }
};
using ScanProgress = ByteProgress;

// What became of one fragment, for front ends that report per file.
struct FileReport {
  std::string name;         // as listed, without folder
  std::string path;         // the source path the run opened
  std::int64_t size = -1;   // -1 when it could not be opened
  std::string ext;          // the found extension, "" when not identified
  enum class Action { None, Copied, Moved } action = Action::None;
  int error = 0;            // errno of a failed read, copy or move; 0 when none
  // Where the extension came from. The chain's answer and its deciding row
  // (0 when no row's condition held); with a second opinion, what that said
  // ("" when it was not asked or had no answer) and why it failed, if it did.
  std::string rule_ext;
  int row = 0;
  std::string magic_ext;
  std::string opinion_error;
};

// The figures of the statistics block, and whether the source folder could
// be listed at all.
struct RunTotals {
  int files = 0;
  int identified = 0;
  int failures = 0;  // fragments whose read, copy, move or second opinion failed
  bool listed = true;    // false also when the source folder vanished midway
  int folder_error = 0;  // why not: an errno value, or kSourceFolderGone
  int output_error = 0;  // the missing output folder could not be made: why
  bool refused = false;  // a folder field was empty: nothing was done
  bool stopped = false;  // the front end asked the run to stop early
};

// A front end as the run sees it: settings in, the log and each file's
// report out. This much every front end gives; a terminal or a script needs
// no more. Progress and what a window adds have empty defaults here, so a
// front end implements only what it shows.
class RunView {
 public:
  virtual ~RunView() = default;
  // Asked once, as the run starts.
  virtual RunSettings Settings() = 0;
  virtual void AppendLog(const std::string& line) = 0;
  // After each fragment, identified or not.
  virtual void FileDone(const FileReport&) {}
  // The run made the missing output folder (after its log line).
  virtual void OutputFolderCreated(const std::string&) {}
  // Asked between files: true ends the walk early, after the current file,
  // with the statistics so far.
  virtual bool StopRequested() { return false; }

  // Files done of the total, and the deep scan of the current fragment, as
  // the run counts them.
  virtual void ShowFiles(const FileProgress&) {}
  virtual void ShowScan(const ScanProgress&) {}
  // A copy (or a move's copy across file systems) of more than one block:
  // bytes written so far, then once with `active` false when it ends.
  virtual void ShowCopy(const ByteProgress&, Mode) {}

  // What a window adds (RunWindow): a log to empty when a run starts, the
  // status line, and a chance to handle input (a window repaints and answers
  // clicks here). HandleInput is called between files, between the blocks of
  // a deep scan, a long listing or a large copy; a view may skip calls that
  // come very soon after the last one.
  virtual void ClearLog() {}
  virtual void ShowStatus(const std::string&) {}
  virtual void HandleInput() {}
};

// A window as the run sees it: it shows everything the run reports, so none
// of it may be left out.
class RunWindow : public RunView {
 public:
  void ShowFiles(const FileProgress& progress) override = 0;
  void ShowScan(const ScanProgress& progress) override = 0;
  void ClearLog() override = 0;
  void ShowStatus(const std::string& text) override = 0;
  void HandleInput() override = 0;
};

// Decimal separator of the percentage; the application sets it once at start
// from the user's regional settings. "." until then.
void SetDecimalSeparator(std::string separator);
// The percentage with two decimals, rounded to nearest, and the separator.
std::string FormatPercent(double value);
// A byte count as progress shows it: "512 B", "3,25 GiB" (binary units, two
// decimals with the separator above).
std::string FormatBytes(std::int64_t bytes);
// "deep scan 12.50 % (2.00 GiB / 16.00 GiB)": what is done, in the current
// language, then the progress; `what` is ProgressScan, ProgressCopy or ProgressMove.
std::string ByteProgressText(const ByteProgress& progress, Text what);

// One fragment of the source folder: open it, identify it (with a second
// opinion where one is given and the chain leaves it unnamed or calls it
// ".zip"), close it, log it, and copy or move it as the run's settings say.
// The run calls it for every listed name.
FileReport ProcessChkFile(RunView& view, FileServices& files, const RunSettings& settings,
                          const std::string& name, SecondOpinion* second_opinion = nullptr);

// The whole run over the source folder, with the settings the view gives as
// it starts. With a second opinion, fragments
// that the chain leaves unidentified or calls ".zip" are put to it too; the
// window runs without one.
RunTotals RecoveryRun(RunView& view, FileServices& files, SecondOpinion* second_opinion = nullptr);

}  // namespace orvik
