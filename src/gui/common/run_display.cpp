#include "run_display.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace orvik {

namespace {

// What the run wrote reaches the controls at most 25 times a second: the log
// scrolls and the bars move smoothly, and each hand-over lays out and paints
// the log anew.
constexpr auto kShowInterval = std::chrono::milliseconds(40);

// Pending input is handled at most this often during a run. A folder of
// 100,000 small files then spends its time on files, not on repainting, and
// the window still answers well within a frame.
constexpr auto kInputInterval = std::chrono::milliseconds(5);

}  // namespace

void RunDisplay::Begin() {
  running_ = true;
  shown_once_ = false;
  input_handled_ = false;
}

void RunDisplay::End() {
  running_ = false;
  Show();
}

void RunDisplay::ClearLog() { ClearLogControl(); }

void RunDisplay::AppendLog(const std::string& line) {
  QueueLine(line);
  ChangedOutsideRun();
}

void RunDisplay::SetStatus(const std::string& text) {
  status_ = text;
  status_changed_ = true;
  ChangedOutsideRun();
}

void RunDisplay::SetFiles(const FileProgress& progress) {
  files_ = progress;
  ChangedOutsideRun();
}

void RunDisplay::SetScan(const ScanProgress& progress) {
  scan_ = progress;
  scan_visible_ = progress.active;
  ChangedOutsideRun();
}

void RunDisplay::SetCopy(const ByteProgress& progress, Mode mode) {
  copy_ = progress;
  copy_mode_ = mode;
  ChangedOutsideRun();
}

std::string RunDisplay::StatusText() const {
  if (!scan_.active && !copy_.active) return status_;
  const Text what = scan_.active ? Text::ProgressScan
                    : copy_mode_ == Mode::Move ? Text::ProgressMove
                                               : Text::ProgressCopy;
  return status_ + (status_.empty() ? "" : " – ") + ByteProgressText(scan_.active ? scan_ : copy_, what);
}

void RunDisplay::ChangedOutsideRun() {
  if (!running_) Show();
}

void RunDisplay::ShowIfDue() {
  if (shown_once_ && std::chrono::steady_clock::now() - shown_at_ < kShowInterval) return;
  Show();
  shown_once_ = true;
  shown_at_ = std::chrono::steady_clock::now();
}

void RunDisplay::HandleInput() {
  if (input_handled_ && std::chrono::steady_clock::now() - input_at_ < kInputInterval) return;
  ShowIfDue();
  PumpInput();
  // Measured from the end: slow repaints cannot eat the time between two.
  input_handled_ = true;
  input_at_ = std::chrono::steady_clock::now();
}

void RunDisplay::Show() {
  FlushLog();
  auto show = [this](Bar bar, std::int64_t maximum, std::int64_t position) {
    // Sizes beyond a bar's int range are scaled down by a power of two, so
    // the bar still shows the fraction.
    maximum = std::max<std::int64_t>(maximum, 0);
    position = std::clamp<std::int64_t>(position, 0, maximum);
    int shift = 0;
    while ((maximum >> shift) > std::numeric_limits<int>::max()) ++shift;
    ShowBar(bar, std::max(static_cast<int>(maximum >> shift), 1),
            static_cast<int>(position >> shift));
  };
  show(Bar::kFiles, files_.total, files_.done);
  show(Bar::kScan, scan_.size, scan_.read);
  // A scan that began and ended since the last showing never shows its bar,
  // and the log below it does not jump.
  ShowScanBar(scan_visible_);
  // The bytes of a scan or copy change the status line's text too.
  if (std::string text = StatusText(); status_changed_ || text != status_shown_) {
    status_changed_ = false;
    ShowStatusText(text);
    status_shown_ = std::move(text);
  }
}

}  // namespace orvik
