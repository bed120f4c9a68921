// The main window's controls behind the run's batched display: the log, both
// bars and the status bar as Windows controls.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "run_display.h"

namespace orvik::win {

class RunDisplay : public orvik::RunDisplay {
 public:
  // `layout` is called when the scan bar shows or hides, so the log below
  // it takes or gives back its room.
  RunDisplay(HWND log, HWND files, HWND scan, HWND status, std::function<void()> layout);

 private:
  void ClearLogControl() override;
  void QueueLine(const std::string& line) override;
  void FlushLog() override;
  void ShowBar(Bar bar, int maximum, int position) override;
  void ShowScanBar(bool visible) override;
  void ShowStatusText(const std::string& text) override;
  void PumpInput() override;

  HWND log_;
  HWND files_bar_;
  HWND scan_bar_;
  HWND status_bar_;
  std::function<void()> layout_;
  std::wstring pending_log_;  // lines, each ending in "\r\n"
};

}  // namespace orvik::win
