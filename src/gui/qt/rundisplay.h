#pragma once
// The main window's controls behind the run's batched display: the log, both
// bars and the status bar as Qt widgets.

#include <QStringList>
#include <string>

#include "run_display.h"

class QPlainTextEdit;
class QProgressBar;
class QStatusBar;

class RunDisplay : public orvik::RunDisplay {
 public:
  RunDisplay(QPlainTextEdit* log, QProgressBar* files, QProgressBar* scan, QStatusBar* status);

 private:
  void ClearLogControl() override;
  void QueueLine(const std::string& line) override;
  void FlushLog() override;
  void ShowBar(Bar bar, int maximum, int position) override;
  void ShowScanBar(bool visible) override;
  void ShowStatusText(const std::string& text) override;
  void PumpInput() override;

  QPlainTextEdit* log_;
  QProgressBar* files_bar_;
  QProgressBar* scan_bar_;
  QStatusBar* status_bar_;
  QStringList pending_log_;
};
