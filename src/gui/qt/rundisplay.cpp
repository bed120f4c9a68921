#include "rundisplay.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStatusBar>

namespace {

// The engine's texts are 8-bit: names as the file system lists them, joined
// with the table's words. Both are decoded as the file system's names are.
QString FromEngine(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

}  // namespace

RunDisplay::RunDisplay(QPlainTextEdit* log, QProgressBar* files, QProgressBar* scan,
                       QStatusBar* status)
    : log_(log), files_bar_(files), scan_bar_(scan), status_bar_(status) {}

void RunDisplay::ClearLogControl() {
  pending_log_.clear();
  log_->clear();
}

void RunDisplay::QueueLine(const std::string& line) { pending_log_ += FromEngine(line); }

void RunDisplay::FlushLog() {
  if (pending_log_.isEmpty()) return;
  log_->appendPlainText(pending_log_.join(QLatin1Char('\n')));
  pending_log_.clear();
  // appendPlainText follows the end only while the view is already there;
  // the log always shows its newest line.
  QScrollBar* bar = log_->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void RunDisplay::ShowBar(Bar which, int maximum, int position) {
  // QProgressBar would animate an empty range as "busy"; it never gets one.
  QProgressBar* bar = which == Bar::kFiles ? files_bar_ : scan_bar_;
  if (bar->minimum() != 0 || bar->maximum() != maximum) bar->setRange(0, maximum);
  if (bar->value() != position) {
    // QProgressBar paints itself at once when a new value shows; here it is
    // painted with the rest of the window when events are next processed.
    bar->setUpdatesEnabled(false);
    bar->setValue(position);
    bar->setUpdatesEnabled(true);
  }
}

void RunDisplay::ShowScanBar(bool visible) {
  if (scan_bar_->isHidden() == visible) scan_bar_->setVisible(visible);
}

void RunDisplay::ShowStatusText(const std::string& text) {
  const QString shown = FromEngine(text);
  if (status_bar_->currentMessage() != shown) status_bar_->showMessage(shown);
}

void RunDisplay::PumpInput() { QCoreApplication::processEvents(); }
