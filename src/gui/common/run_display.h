// What a run shows in a window, handed to the window's controls in batches:
// the logic both windows share, with the controls behind a few calls.
//
// During a run, log lines, the status line, both bars and the scan bar's
// visibility reach the controls only when the window gets to handle input,
// at most 25 times a second, and only what changed: nothing can show them
// earlier, a faster log could not be read, and progress bars and log
// controls repaint (the log lays itself out again) on every change, so
// thousands of files or blocks a second would otherwise spend the run
// painting. Outside a run every change shows at once.
#pragma once

#include <chrono>
#include <string>

#include "run.h"

namespace orvik {

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // From Begin to End changes wait for Show; End shows what is left.
  void Begin();
  void End();
  bool Running() const { return running_; }
  // Begin now, End on every way out of the scope.
  class Run {
   public:
    explicit Run(RunDisplay& display) : display_(display) { display_.Begin(); }
    ~Run() { display_.End(); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

   private:
    RunDisplay& display_;
  };

  // The run's turn for the window: shows what is due and lets the window
  // handle pending input, at most every 5 ms.
  void HandleInput();

  void ClearLog();
  void AppendLog(const std::string& line);
  void SetStatus(const std::string& text);
  void SetFiles(const FileProgress& progress);
  void SetScan(const ScanProgress& progress);
  // A large copy or move under way: its bytes follow the status text, as
  // do a deep scan's, so the status line moves while one fragment takes long.
  void SetCopy(const ByteProgress& progress, Mode mode);

  const FileProgress& Files() const { return files_; }
  const ScanProgress& Scan() const { return scan_; }
  bool ScanVisible() const { return scan_visible_; }

  // Shows what is pending if the last showing is long enough ago.
  void ShowIfDue();
  // Hands everything pending to the controls now.
  void Show();

 protected:
  enum class Bar { kFiles, kScan };
  // The window's controls. A bar gets a range of 0 to `maximum` (at least 1:
  // an empty range shows as an empty bar) and a position within it; each
  // call may repeat what the control already shows.
  virtual void ClearLogControl() = 0;  // and drop the lines not yet shown
  virtual void QueueLine(const std::string& line) = 0;
  virtual void FlushLog() = 0;  // the queued lines, the newest in view
  virtual void ShowBar(Bar bar, int maximum, int position) = 0;
  virtual void ShowScanBar(bool visible) = 0;
  virtual void ShowStatusText(const std::string& text) = 0;
  // Handles the input pending for the window (and repaints what is due).
  virtual void PumpInput() = 0;

 private:
  void ChangedOutsideRun();
  std::string StatusText() const;

  // Both bars start with the layout's range of 0 to 100.
  FileProgress files_{0, 100};
  ScanProgress scan_{false, 0, 100};
  // The scan bar is visible from start-up until the first scan ends.
  bool scan_visible_ = true;
  ByteProgress copy_;
  Mode copy_mode_ = Mode::Copy;
  std::string status_;
  std::string status_shown_;
  bool status_changed_ = false;
  bool running_ = false;
  bool shown_once_ = false;
  std::chrono::steady_clock::time_point shown_at_;
  bool input_handled_ = false;
  std::chrono::steady_clock::time_point input_at_;
};

}  // namespace orvik
