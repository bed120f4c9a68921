#include "rundisplay.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// What the run wrote reaches the widgets at most 25 times a second: the log
// scrolls and the bars move smoothly, and each hand-over lays out and paints
// the log anew.
constexpr qint64 kShowIntervalNs = 40'000'000;

// The engine's texts are 8-bit: names as the file system lists them, joined
// with the table's words. Both are decoded as the file system's names are.
QString FromEngine(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

void ShowRange(QProgressBar* bar, int maximum, int position) {
  // An empty range shows as an empty bar, as it would with any other
  // toolkit; QProgressBar would animate 0..0 as "busy".
  const int shown_maximum = std::max(maximum, 1);
  if (bar->minimum() != 0 || bar->maximum() != shown_maximum) bar->setRange(0, shown_maximum);
  position = std::clamp(position, 0, std::max(maximum, 0));
  if (bar->value() != position) {
    // QProgressBar paints itself at once when a new value shows; here it is
    // painted with the rest of the window when events are next processed.
    bar->setUpdatesEnabled(false);
    bar->setValue(position);
    bar->setUpdatesEnabled(true);
  }
}

}  // namespace

RunDisplay::RunDisplay(QPlainTextEdit* log, QProgressBar* files, QProgressBar* scan,
                       QStatusBar* status)
    : log_(log), files_bar_(files), scan_bar_(scan), status_bar_(status) {}

void RunDisplay::Begin() {
  running_ = true;
  since_shown_.invalidate();
}

void RunDisplay::End() {
  running_ = false;
  Show();
}

void RunDisplay::ClearLog() {
  pending_log_.clear();
  log_->clear();
}

void RunDisplay::AppendLog(const std::string& line) {
  pending_log_ += FromEngine(line);
  ChangedOutsideRun();
}

void RunDisplay::SetStatus(const std::string& text) {
  status_ = text;
  status_changed_ = true;
  ChangedOutsideRun();
}

void RunDisplay::SetFiles(const orvik::FileProgress& progress) {
  files_ = progress;
  ChangedOutsideRun();
}

void RunDisplay::SetScan(const orvik::ScanProgress& progress) {
  scan_ = progress;
  scan_visible_ = progress.active;
  ChangedOutsideRun();
}

void RunDisplay::ChangedOutsideRun() {
  if (!running_) Show();
}

void RunDisplay::ShowIfDue() {
  if (since_shown_.isValid() && since_shown_.nsecsElapsed() < kShowIntervalNs) return;
  Show();
  since_shown_.start();
}

void RunDisplay::Show() {
  FlushLog();
  ShowRange(files_bar_, files_.total, files_.done);
  // Sizes beyond the bar's int range are scaled down by a power of two, so
  // the bar still shows the fraction read.
  int shift = 0;
  while ((scan_.size >> shift) > std::numeric_limits<int>::max()) ++shift;
  ShowRange(scan_bar_, static_cast<int>(scan_.size >> shift),
            static_cast<int>(std::clamp<std::int64_t>(scan_.read, 0, scan_.size) >> shift));
  // A scan that began and ended since the last showing never shows its bar,
  // and the log below it does not jump.
  if (scan_bar_->isHidden() == scan_visible_) scan_bar_->setVisible(scan_visible_);
  if (status_changed_) {
    status_changed_ = false;
    const QString text = FromEngine(status_);
    if (status_bar_->currentMessage() != text) status_bar_->showMessage(text);
  }
}

void RunDisplay::FlushLog() {
  if (pending_log_.isEmpty()) return;
  log_->appendPlainText(pending_log_.join(QLatin1Char('\n')));
  pending_log_.clear();
  // appendPlainText follows the end only while the view is already there;
  // the log always shows its newest line.
  QScrollBar* bar = log_->verticalScrollBar();
  bar->setValue(bar->maximum());
}
