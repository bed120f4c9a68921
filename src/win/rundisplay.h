// What a run shows in the main window, handed to the controls in batches.
//
// During a run, log lines, the status line, both bars and the scan bar's
// visibility reach the controls only when the window gets to handle input,
// at most 25 times a second, and only what changed: a faster log could not
// be read, and the edit control lays out and paints the whole log again on
// every change, so thousands of files or blocks a second would otherwise
// spend the run painting. Outside a run every change shows at once.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "run.h"

namespace orvik::win {

class RunDisplay {
 public:
  // `layout` is called when the scan bar shows or hides, so the log below
  // it takes or gives back its room.
  RunDisplay(HWND log, HWND files, HWND scan, HWND status, std::function<void()> layout);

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
  bool ScanVisible() const { return scan_visible_; }

  // Shows what is pending if the last showing is long enough ago.
  void ShowIfDue();
  // Hands everything pending to the controls now.
  void Show();

 private:
  void FlushLog();
  void ChangedOutsideRun();

  HWND log_;
  HWND files_bar_;
  HWND scan_bar_;
  HWND status_bar_;
  std::function<void()> layout_;

  // Both bars start with the layout's range of 0 to 100.
  orvik::FileProgress files_{0, 100};
  orvik::ScanProgress scan_{false, 0, 100};
  // The scan bar is visible from start-up until the first scan ends.
  bool scan_visible_ = true;
  std::string status_;
  bool status_changed_ = false;
  std::wstring pending_log_;  // lines, each ending in "\r\n"
  bool running_ = false;
  bool shown_once_ = false;
  std::chrono::steady_clock::time_point shown_at_;
};

}  // namespace orvik::win
