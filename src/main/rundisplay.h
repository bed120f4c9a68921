#pragma once
// What a run shows in the main window, handed to the widgets in batches.
//
// During a run, log lines, the status line, both bars and the scan bar's
// visibility reach the widgets only when the window gets to process events,
// at most 25 times a second, and only what changed: nothing can show them
// earlier, a faster log could not be read, and QProgressBar and the log
// repaint at once on every change, so thousands of files or blocks a second
// would otherwise spend the run painting. Outside a run every change shows
// at once.

#include <QElapsedTimer>
#include <QStringList>
#include <string>

#include "run.h"

class QPlainTextEdit;
class QProgressBar;
class QStatusBar;

class RunDisplay {
 public:
  RunDisplay(QPlainTextEdit* log, QProgressBar* files, QProgressBar* scan, QStatusBar* status);

  // From Begin to End changes wait for Show; End shows what is left.
  void Begin();
  void End();
  bool Running() const { return running_; }

  void ClearLog();
  void AppendLog(const std::string& line);
  void SetStatus(const std::string& text);
  void SetFiles(const orvik::FileProgress& progress);
  void SetScan(const orvik::ScanProgress& progress);

  const orvik::FileProgress& Files() const { return files_; }
  const orvik::ScanProgress& Scan() const { return scan_; }

  // Shows what is pending if the last showing is long enough ago.
  void ShowIfDue();
  // Hands everything pending to the widgets now.
  void Show();

 private:
  void FlushLog();
  void ChangedOutsideRun();

  QPlainTextEdit* log_;
  QProgressBar* files_bar_;
  QProgressBar* scan_bar_;
  QStatusBar* status_bar_;

  // Both bars start with the layout's range of 0 to 100.
  orvik::FileProgress files_{0, 100};
  orvik::ScanProgress scan_{false, 0, 100};
  // The scan bar is visible from start-up until the first scan ends.
  bool scan_visible_ = true;
  std::string status_;
  bool status_changed_ = false;
  QStringList pending_log_;
  bool running_ = false;
  QElapsedTimer since_shown_;
};
