#include "rundisplay.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "text.h"

namespace orvik::win {

namespace {

// What the run wrote reaches the controls at most 25 times a second.
constexpr auto kShowInterval = std::chrono::milliseconds(40);

void ShowRange(HWND bar, int maximum, int position) {
  // An empty range shows as an empty bar.
  const int shown_maximum = std::max(maximum, 1);
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  if (range.iLow != 0 || range.iHigh != shown_maximum) SendMessageW(bar, PBM_SETRANGE32, 0, shown_maximum);
  position = std::clamp(position, 0, std::max(maximum, 0));
  if (SendMessageW(bar, PBM_GETPOS, 0, 0) != position) SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace

RunDisplay::RunDisplay(HWND log, HWND files, HWND scan, HWND status, std::function<void()> layout)
    : log_(log), files_bar_(files), scan_bar_(scan), status_bar_(status), layout_(std::move(layout)) {}

void RunDisplay::Begin() {
  running_ = true;
  shown_once_ = false;
}

void RunDisplay::End() {
  running_ = false;
  Show();
}

void RunDisplay::ClearLog() {
  pending_log_.clear();
  SetWindowTextW(log_, L"");
}

void RunDisplay::AppendLog(const std::string& line) {
  pending_log_ += Wide(line);
  pending_log_ += L"\r\n";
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
  const auto now = std::chrono::steady_clock::now();
  if (shown_once_ && now - shown_at_ < kShowInterval) return;
  Show();
  shown_once_ = true;
  shown_at_ = std::chrono::steady_clock::now();
}

void RunDisplay::Show() {
  FlushLog();
  ShowRange(files_bar_, files_.total, files_.done);
  // Sizes beyond the bar's int range are scaled down by a power of two, so
  // the bar still shows the fraction read.
  int shift = 0;
  while ((scan_.size >> shift) > INT_MAX) ++shift;
  ShowRange(scan_bar_, static_cast<int>(scan_.size >> shift),
            static_cast<int>(std::clamp<std::int64_t>(scan_.read, 0, scan_.size) >> shift));
  // A scan that began and ended since the last showing never shows its bar,
  // and the log below it does not jump.
  if ((IsWindowVisible(scan_bar_) != FALSE) != scan_visible_) {
    ShowWindow(scan_bar_, scan_visible_ ? SW_SHOWNA : SW_HIDE);
    if (layout_) layout_();
  }
  if (status_changed_) {
    status_changed_ = false;
    SendMessageW(status_bar_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(status_).c_str()));
  }
}

void RunDisplay::FlushLog() {
  if (pending_log_.empty()) return;
  // The log has no line break after its last line, as it reads.
  std::wstring text = std::move(pending_log_);
  pending_log_.clear();
  text.resize(text.size() - 2);
  const int length = GetWindowTextLengthW(log_);
  if (length > 0) text.insert(0, L"\r\n");
  // Appended where the text ends, and the user's selection kept.
  DWORD start = 0, end = 0;
  SendMessageW(log_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SendMessageW(log_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(log_, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(log_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(log_, EM_SETSEL, start, end);
  SendMessageW(log_, WM_SETREDRAW, TRUE, 0);
  // The log always shows its newest line, also when the user scrolled away.
  SendMessageW(log_, WM_VSCROLL, SB_BOTTOM, 0);
  InvalidateRect(log_, nullptr, TRUE);
}

}  // namespace orvik::win
