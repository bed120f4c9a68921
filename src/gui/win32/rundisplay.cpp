/*
 * Backs the engine's batched run display with Windows controls. Lines are queued as UTF-16 in
 * pending_log_ and reach the edit control in one append per FlushLog. The bars and status bar are
 * set directly. ShowScanBar calls the layout callback only when the bar's visibility really
 * changes.
 */
#include "rundisplay.h"

#include <commctrl.h>

#include <utility>

#include "text.h"
#include "window.h"

namespace orvik::win {

RunDisplay::RunDisplay(HWND log, HWND files, HWND scan, HWND status, std::function<void()> layout)
    : log_(log), files_bar_(files), scan_bar_(scan), status_bar_(status), layout_(std::move(layout)) {}

void RunDisplay::ClearLogControl() {
  pending_log_.clear();
  SetWindowTextW(log_, L"");
}

void RunDisplay::QueueLine(const std::string& line) {
  pending_log_ += Wide(line);
  pending_log_ += L"\r\n";
}

void RunDisplay::FlushLog() {
  if (pending_log_.empty()) return;
  // The log has no line break after its last line, as it reads.
  std::wstring text = std::move(pending_log_);
  pending_log_.clear();
  // Drops the last line's "\r\n"; this is sound because the buffer is non-empty and every queued
  // line ends in those two characters.
  text.resize(text.size() - 2);
  const int length = GetWindowTextLengthW(log_);
  if (length > 0) text.insert(0, L"\r\n");
  // Appended where the text ends, and the user's selection kept.
  DWORD start = 0, end = 0;
  SendMessageW(log_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Redraw is off while the caret moves to the end and back, so the user sees no jump; the
  // InvalidateRect below repaints what was suppressed.
  SendMessageW(log_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(log_, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(log_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(log_, EM_SETSEL, start, end);
  SendMessageW(log_, WM_SETREDRAW, TRUE, 0);
  // The log always shows its newest line, also when the user scrolled away.
  SendMessageW(log_, WM_VSCROLL, SB_BOTTOM, 0);
  InvalidateRect(log_, nullptr, TRUE);
}

void RunDisplay::ShowBar(Bar which, int maximum, int position) {
  const HWND bar = which == Bar::kFiles ? files_bar_ : scan_bar_;
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  // Messages are sent only for changes, so a bar given the same values on each pass is not
  // repainted.
  if (range.iLow != 0 || range.iHigh != maximum) SendMessageW(bar, PBM_SETRANGE32, 0, maximum);
  if (SendMessageW(bar, PBM_GETPOS, 0, 0) != position) SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void RunDisplay::ShowScanBar(bool visible) {
  if ((IsWindowVisible(scan_bar_) != FALSE) == visible) return;
  // SW_SHOWNA shows the bar without activating it.
  ShowWindow(scan_bar_, visible ? SW_SHOWNA : SW_HIDE);
  if (layout_) layout_();
}

void RunDisplay::ShowStatusText(const std::string& text) {
  SendMessageW(status_bar_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void RunDisplay::PumpInput() { PumpPending(); }

}  // namespace orvik::win
