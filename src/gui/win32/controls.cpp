/*
 * Implements the program's own Win32 child controls: a raised panel, a picture button, a text or
 * link label, an etched bevel line, a framed group of radio buttons laid out in columns, and a
 * folder field made of an edit box and a folder button. Each class handles its messages in
 * HandleMessage and passes the rest to Default. The panel, radio group and folder field are
 * containers: ForParent lists the notifications they send on to their own parent, so the window
 * handles its controls' commands and colours wherever they sit. The folder button asks the picker
 * held by CurrentPicker, which SetFolderPicker can replace.
 */
#include "controls.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <windowsx.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "folder_drop.h"
#include "names.h"
#include "resource.h"
#include "sys.h"
#include "text.h"

namespace orvik::win {

namespace {

// Brushes from GetSysColorBrush belong to the system and are never deleted here.
HBRUSH FaceBrush() { return GetSysColorBrush(COLOR_BTNFACE); }

void FillFace(HDC dc, const RECT& rect) { FillRect(dc, &rect, FaceBrush()); }

// What a control tells its parent; the panel, the group and the field pass
// these on, so that the window gets them whatever holds the control.
bool ForParent(UINT msg) {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      return true;
    default:
      return false;
  }
}

}  // namespace

// --- Panel -------------------------------------------------------------------

bool Panel::Create(HWND parent, int id) {
  // WS_EX_CONTROLPARENT lets Tab navigation descend into the panel's children; COLOR_BTNFACE + 1
  // is the Win32 form for a system colour as the class background.
  return Window::Create(L"OrvikPanel", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                        L"", 0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        CS_HREDRAW | CS_VREDRAW, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

LRESULT Panel::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  // The parent's answer is returned as the panel's own, which matters for the WM_CTLCOLOR
  // messages, whose result is the brush to use.
  if (ForParent(msg)) return SendMessageW(GetParent(hwnd()), msg, wparam, lparam);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT rect;
    GetClientRect(hwnd(), &rect);
    // The class brush has already erased the face; only the raised border is drawn.
    DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
    EndPaint(hwnd(), &ps);
    return 0;
  }
  return Default(msg, wparam, lparam);
}

// --- SpeedButton -------------------------------------------------------------

bool SpeedButton::Create(HWND parent, int id, ScaledPicture picture, bool flat) {
  picture_ = picture;
  flat_ = flat;
  // The DPI is read from the parent at creation; SetDpi keeps it current afterwards.
  dpi_ = DpiOf(parent);
  return Window::Create(L"OrvikSpeedButton", 0, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void SpeedButton::SetDpi(UINT dpi) {
  // An unchanged DPI skips the repaint; no erase is asked for because Paint fills the whole face
  // itself.
  if (dpi == dpi_) return;
  dpi_ = dpi;
  InvalidateRect(hwnd(), nullptr, FALSE);
}

bool SpeedButton::Inside(LPARAM point) const {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  // GET_X_LPARAM sign-extends, so while the mouse is captured, points left of or above the button
  // come out negative and count as outside.
  const POINT p{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  return PtInRect(&rect, p) != FALSE;
}

void SpeedButton::Click() {
  // Sends the same BN_CLICKED a standard button would, so the parent handles this control like a
  // BUTTON.
  SendMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd()), BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd()));
}

void SpeedButton::SetName(const std::wstring& name) {
  SetWindowTextW(hwnd(), name.c_str());
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = GetParent(hwnd());
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd());
  tool.lpszText = const_cast<wchar_t*>(name.c_str());
  // After the first call the tooltip already exists and only its text changes.
  if (tooltip_) {
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    return;
  }
  // Owned by the button's top-level window, above it; it watches the mouse
  // over the button by itself (TTF_SUBCLASS). Shown also while the window is
  // not the active one, as a toolbar's tips are.
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  // If the tooltip could not be created, tooltip_ stays null and the next SetName tries again.
  if (tooltip_) SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void SpeedButton::Paint(HDC dc) {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  // WM_ERASEBKGND erases nothing, so the face is filled here before any frame is drawn.
  FillFace(dc, rect);
  // A flat button shows an edge only while pressed or while the mouse is over it; otherwise it is
  // a plain face.
  if (!flat_) {
    DrawFrameControl(dc, &rect, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_PUSHED : 0));
  } else if (pressed_) {
    DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
  } else if (hot_) {
    DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
  }
  DrawPicture(dc, picture_, rect, dpi_, pressed_ ? 1 : 0);
}

LRESULT SpeedButton::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      Paint(BeginPaint(hwnd(), &ps));
      EndPaint(hwnd(), &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      // Draws into the DC that comes with WM_PRINTCLIENT, through the same Paint as WM_PAINT.
      Paint(reinterpret_cast<HDC>(wparam));
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased; Paint covers all of it, which avoids a flicker between
      // erase and draw.
      return 1;
    case WM_LBUTTONDOWN:
    // A double click counts as a press, so a quick second click still presses the button.
    case WM_LBUTTONDBLCLK:
      // Capture keeps the mouse messages coming when the pointer leaves the button, so the release
      // is seen wherever it happens.
      SetCapture(hwnd());
      pressed_ = true;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_MOUSEMOVE: {
      const bool inside = Inside(lparam);
      // While the button is held, pressed_ follows the pointer: dragged off, the button shows
      // raised; brought back, pressed again.
      if (GetCapture() == hwnd() && inside != pressed_) {
        pressed_ = inside;
        InvalidateRect(hwnd(), nullptr, FALSE);
      }
      // TrackMouseEvent sends one WM_MOUSELEAVE per request, which clears hot_; the next move over
      // the button asks again.
      if (!hot_) {
        hot_ = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd(), 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd(), nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      hot_ = false;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == hwnd()) {
        // The pointer is tested before ReleaseCapture, whose WM_CAPTURECHANGED clears pressed_;
        // the click fires only for a release inside the button, after it has been redrawn raised.
        const bool click = Inside(lparam);
        ReleaseCapture();  // WM_CAPTURECHANGED releases the press
        if (click) Click();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Also covers capture taken away by another window, so the button is not left drawn pressed.
      pressed_ = false;
      InvalidateRect(hwnd(), nullptr, FALSE);
      return 0;
    case BM_CLICK:
      // Lets code click the button as it would a standard button.
      Click();
      return 0;
    case WM_DESTROY:
      // The tooltip belongs to the top-level window, which may outlive the
      // button.
      if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
      tooltip_ = nullptr;
      // Falls through to Default so the base class still sees the destruction.
      break;
  }
  return Default(msg, wparam, lparam);
}

// --- Label -------------------------------------------------------------------

bool Label::Create(HWND parent, int id, bool link) {
  link_ = link;
  return Window::Create(L"OrvikLabel", 0, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)));
}

void Label::SetLook(HFONT font, COLORREF colour) {
  // Both are stored before Refit so the new size is measured in the new font.
  own_font_ = font;
  colour_ = colour;
  Refit();
  InvalidateRect(hwnd(), nullptr, TRUE);
}

void Label::Refit() {
  // Only a label fitted once through FitToText is resized again; a label given its size from
  // outside keeps it.
  if (fits_) FitToText(max_width_);
}

void Label::FitToText(int max_width) {
  // A size measured in one font and drawn in another cuts the text off:
  // the label measures again whenever its text or font changes.
  fits_ = true;
  max_width_ = max_width;
  const std::wstring text = WindowText(hwnd());
  HDC dc = GetDC(hwnd());
  HGDIOBJ old = SelectObject(dc, Font() ? Font() : GetStockObject(DEFAULT_GUI_FONT));
  RECT rect{0, 0, max_width > 0 ? max_width : 0, 0};
  // With a maximum width the text wraps at that width and the height grows; without one it stays
  // on one line and the width grows.
  UINT format = DT_CALCRECT | DT_NOPREFIX | (max_width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  // Empty text is measured as a space so the label keeps one line's height; its width is then set
  // to 0 below.
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &rect, format);
  SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
  if (text.empty()) rect.right = 0;
  // Only the size changes; the label stays where it was placed.
  SetWindowPos(hwnd(), nullptr, 0, 0, rect.right, rect.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Label::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd(), &ps);
  RECT rect;
  GetClientRect(hwnd(), &rect);
  // Erasing is suppressed, so the face is filled here and the text is drawn transparently over it.
  FillFace(dc, rect);
  const std::wstring text = WindowText(hwnd());
  HGDIOBJ old = SelectObject(dc, Font() ? Font() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  // A link is drawn blue; otherwise the colour from SetLook, unless that is CLR_INVALID, in which
  // case the system's button text colour is used.
  SetTextColor(dc, link_ ? RGB(0, 0, 255) : colour_ != CLR_INVALID ? colour_ : GetSysColor(COLOR_BTNTEXT));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  EndPaint(hwnd(), &ps);
}

LRESULT Label::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETFONT:
      // The class keeps the font itself; it redraws only when the low word of lparam asks, as
      // WM_SETFONT defines.
      font_ = reinterpret_cast<HFONT>(wparam);
      Refit();
      if (LOWORD(lparam)) InvalidateRect(hwnd(), nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(Font());
    case WM_SETTEXT: {
      // The default handler stores the new text first, so Refit measures the new text, not the
      // old.
      const LRESULT result = Default(msg, wparam, lparam);
      Refit();
      InvalidateRect(hwnd(), nullptr, TRUE);
      return result;
    }
    case WM_SETCURSOR:
      // Only over the client area of a link; other cases fall to Default and the class cursor.
      if (link_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
      if (link_) {
        SetCapture(hwnd());
        pressed_ = true;
      }
      // A label that is not a link takes presses without reacting.
      return 0;
    case WM_LBUTTONUP:
      if (link_ && pressed_ && GetCapture() == hwnd()) {
        RECT rect;
        GetClientRect(hwnd(), &rect);
        const POINT p{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        // Releasing capture first clears pressed_ through WM_CAPTURECHANGED before the parent
        // hears of the click.
        ReleaseCapture();
        if (PtInRect(&rect, p))
          SendMessageW(GetParent(hwnd()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd()), STN_CLICKED),
                       reinterpret_cast<LPARAM>(hwnd()));
      }
      return 0;
    case WM_CAPTURECHANGED:
      pressed_ = false;
      return 0;
  }
  return Default(msg, wparam, lparam);
}

// --- Bevel -------------------------------------------------------------------

bool Bevel::Create(HWND parent, int id) {
  return Window::Create(L"OrvikBevel", 0, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), CS_HREDRAW | CS_VREDRAW,
                        reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
}

LRESULT Bevel::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT rect;
    GetClientRect(hwnd(), &rect);
    // A separator: only the etched line along the bottom edge is drawn over the class brush.
    DrawEdge(dc, &rect, EDGE_ETCHED, BF_BOTTOM);
    EndPaint(hwnd(), &ps);
    return 0;
  }
  return Default(msg, wparam, lparam);
}

// --- RadioGroup --------------------------------------------------------------

bool RadioGroup::Create(HWND parent, int id, int columns) {
  // Zero or negative column counts become 1, so Arrange never divides by zero columns.
  columns_ = columns > 0 ? columns : 1;
  if (!Window::Create(L"OrvikRadioGroup", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), CS_HREDRAW | CS_VREDRAW,
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
    return false;
  frame_ = CreateControl(L"BUTTON", L"", BS_GROUPBOX, 0, hwnd(), 0);
  return frame_ != nullptr;
}

void RadioGroup::SetItems(const std::vector<std::wstring>& items) {
  // Unchecks the buttons that are kept; new buttons start unchecked, so no item is selected
  // afterwards.
  SetItemIndex(-1);
  // Surplus buttons go from the end and the rest are relabelled, so going from 3 items to 5 keeps
  // buttons 0 to 2 and adds buttons with IDs kFirstRadioItem + 3 and + 4.
  while (buttons_.size() > items.size()) {
    DestroyWindow(buttons_.back());
    buttons_.pop_back();
  }
  while (buttons_.size() < items.size()) {
    // The first item opens the group and is the one Tab reaches; the arrow
    // keys go through the rest.
    const DWORD first = buttons_.empty() ? WS_GROUP | WS_TABSTOP : 0;
    HWND button = CreateControl(L"BUTTON", L"", BS_AUTORADIOBUTTON | first, 0, hwnd(),
                                kFirstRadioItem + static_cast<int>(buttons_.size()));
    // New buttons take the group's current font; they are redrawn once Arrange places them.
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    buttons_.push_back(button);
  }
  for (std::size_t i = 0; i < items.size(); ++i) SetWindowTextW(buttons_[i], items[i].c_str());
  Arrange();
  UpdateTabStop();
}

std::vector<std::wstring> RadioGroup::Items() const {
  std::vector<std::wstring> items;
  for (HWND button : buttons_) items.push_back(WindowText(button));
  return items;
}

// The check state is read from the buttons themselves, so a user's click shows here with no stored
// index to update; the first checked button wins.
int RadioGroup::ItemIndex() const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (SendMessageW(buttons_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return static_cast<int>(i);
  return -1;
}

void RadioGroup::SetItemIndex(int index) {
  // Any index outside the buttons matches none, so for example 5 with three items unchecks all of
  // them.
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    SendMessageW(buttons_[i], BM_SETCHECK, static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED, 0);
  UpdateTabStop();
}

void RadioGroup::UpdateTabStop() {
  // Exactly one button carries WS_TABSTOP: with item 2 checked, button 2; with none checked,
  // button 0. WS_GROUP stays on the first, so the arrow keys cycle within the group.
  const int index = ItemIndex();
  const std::size_t stop = index >= 0 ? static_cast<std::size_t>(index) : 0;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const LONG_PTR style = GetWindowLongPtrW(buttons_[i], GWL_STYLE);
    SetWindowLongPtrW(buttons_[i], GWL_STYLE, i == stop ? style | WS_TABSTOP : style & ~LONG_PTR{WS_TABSTOP});
  }
}

HWND RadioGroup::Item(int index) const {
  // An index outside the items gives nullptr.
  return index >= 0 && static_cast<std::size_t>(index) < buttons_.size() ? buttons_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

void RadioGroup::Arrange() {
  RECT rect;
  GetClientRect(hwnd(), &rect);
  // The frame fills the group, lowest of its children, so the items paint
  // over it.
  SetWindowPos(frame_, HWND_BOTTOM, 0, 0, rect.right, rect.bottom, SWP_NOACTIVATE);
  // With no items only the frame is placed; going on would divide by zero rows.
  if (buttons_.empty()) return;
  const UINT dpi = DpiOf(hwnd());
  // Inside the frame's line: the top line sits half a text height down.
  TEXTMETRICW metrics{};
  // The frame's title line depends on the font, so the group measures the font's height to keep
  // the items below it.
  HDC dc = GetDC(hwnd());
  HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
  const int left = Scale(8, dpi), right = rect.right - Scale(8, dpi);
  const int top = metrics.tmHeight / 2 + Scale(1, dpi), bottom = rect.bottom - Scale(3, dpi);
  const int count = static_cast<int>(buttons_.size());
  // Rounds up: 5 items in 2 columns give 3 rows, and item 4 lands in row 2, column 0. Integer
  // division leaves any spare pixels at the right and bottom.
  const int rows = (count + columns_ - 1) / columns_;
  const int column_width = (right - left) / columns_;
  const int row_height = (bottom - top) / rows;
  // Row by row, left to right; every column gets the same share.
  for (int i = 0; i < count; ++i) {
    const int row = i / columns_, column = i % columns_;
    SetWindowPos(buttons_[static_cast<std::size_t>(i)], nullptr, left + column * column_width,
                 top + row * row_height, column_width, row_height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT RadioGroup::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SIZE:
      Arrange();
      return 0;
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wparam);
      // The font is passed on but not owned; the new text height moves the items' top, hence
      // Arrange.
      SendMessageW(frame_, WM_SETFONT, wparam, lparam);
      for (HWND button : buttons_) SendMessageW(button, WM_SETFONT, wparam, lparam);
      Arrange();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_COMMAND:
      // A click (or an arrow key) that checks an item unchecks the others.
      if (HIWORD(wparam) == BN_CLICKED) UpdateTabStop();
      // After the tab stop moves, the command still goes on to the parent below.
      break;
  }
  if (ForParent(msg)) return SendMessageW(GetParent(hwnd()), msg, wparam, lparam);
  return Default(msg, wparam, lparam);
}

// --- DirectoryEdit -----------------------------------------------------------

namespace {

struct ComRelease {
  IUnknown* p;
  // Releases the interface whenever the scope is left, so every early return below frees it.
  ~ComRelease() {
    if (p) p->Release();
  }
};

bool ShellPickFolder(HWND owner, const std::wstring& title, const std::wstring& start, std::wstring& chosen) {
  IFileDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                              reinterpret_cast<void**>(&dialog))))
    return false;
  ComRelease release_dialog{dialog};
  DWORD options = 0;
  dialog->GetOptions(&options);
  // Keeps the dialog's default options and adds folder mode; FOS_FORCEFILESYSTEM leaves out shell
  // locations that have no file system path.
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  if (!title.empty()) dialog->SetTitle(title.c_str());
  // The start folder is best effort: a path the shell cannot parse is ignored and the dialog opens
  // where it chooses.
  if (!start.empty()) {
    IShellItem* folder = nullptr;
    if (SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(&folder)))) {
      dialog->SetFolder(folder);
      folder->Release();
    }
  }
  if (dialog->Show(owner) != S_OK) return false;  // cancelled, or no dialog
  IShellItem* result = nullptr;
  if (FAILED(dialog->GetResult(&result))) return false;
  ComRelease release_result{result};
  PWSTR path = nullptr;
  // The path string comes from COM memory and is freed with CoTaskMemFree after being copied.
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return false;
  chosen = path;
  CoTaskMemFree(path);
  return true;
}

FolderPicker& CurrentPicker() {
  // Created on first use; SetFolderPicker swaps in another picker, for example for tests.
  static FolderPicker picker = ShellPickFolder;
  return picker;
}

}  // namespace

FolderPicker SetFolderPicker(FolderPicker picker) {
  // Returns the previous picker so a caller can put it back; an empty picker restores the shell
  // dialog.
  return std::exchange(CurrentPicker(), picker ? std::move(picker) : FolderPicker(ShellPickFolder));
}

namespace {

LRESULT CALLBACK DialogKeysProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT_PTR id, DWORD_PTR) {
  if (msg == WM_GETDLGCODE)
    return DefSubclassProc(hwnd, msg, wparam, lparam) & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_HASSETSEL);
  // WM_NCDESTROY is the window's last message; the subclass removes itself there before the window
  // is gone.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, DialogKeysProc, id);
  return DefSubclassProc(hwnd, msg, wparam, lparam);
}

}  // namespace

void LeaveDialogKeys(HWND edit) { SetWindowSubclass(edit, DialogKeysProc, 1, 0); }

std::wstring PickerStart(const std::wstring& text) {
  // An empty result lets the dialog pick its own start folder.
  if (text.empty()) return {};
  // The folder as the run reads the field: a full path, as the shell wants.
  const std::wstring full = Wide(NormalizePath(Utf8(text)));
  const DWORD attributes = GetFileAttributesW(full.c_str());
  // A missing path or a file gives no start folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  // The shell parses no "\\?\" paths: it gets the plain form of the same folder.
  if (full.starts_with(L"\\\\?\\UNC\\")) return L"\\" + full.substr(7);
  if (full.starts_with(L"\\\\?\\") && full.size() >= 6 && full[5] == L':') return full.substr(4);
  return full;
}

bool DirectoryEdit::Create(HWND parent, int id) {
  if (!Window::Create(L"OrvikDirectoryEdit", WS_EX_CONTROLPARENT, WS_CHILD | WS_VISIBLE, L"", 0, 0, 0, 0,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id))))
    return false;
  // WS_EX_CONTROLPARENT on the field lets Tab reach the edit inside it.
  edit_ = CreateControl(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, hwnd(), kFieldEdit);
  // No length limit (the edit control's own is 32,767 characters).
  SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);
  // Windows hands a drop to the first window that accepts files, from the
  // one under the pointer up: here, over the text and over the button.
  DragAcceptFiles(hwnd(), TRUE);
  dpi_ = DpiOf(hwnd());
  // The field is created only when both the edit and the folder button exist.
  return edit_ && button_.Create(hwnd(), kFieldButton, LoadScaledPicture(IDR_FOLDER), false);
}

void DirectoryEdit::SetDpi(UINT dpi) {
  dpi_ = dpi;
  // The button's width scales with DPI, so the field is laid out again.
  button_.SetDpi(dpi);
  Arrange();
}

void DirectoryEdit::Arrange() {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int button = Scale(23, dpi_);
  // The button takes a DPI-scaled strip at the right, the edit takes the rest, and both span the
  // full height.
  SetWindowPos(edit_, nullptr, 0, 0, client.right - button, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(button_.hwnd(), nullptr, client.right - button, 0, button, client.bottom,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring DirectoryEdit::Text() const { return WindowText(edit_); }

void DirectoryEdit::SetText(const std::wstring& text) { SetWindowTextW(edit_, text.c_str()); }

void DirectoryEdit::ButtonClick() {
  std::wstring chosen;
  // The dialog is owned by the top-level window, opens at the folder now typed, and a cancel or
  // empty choice leaves the text as it is.
  if (CurrentPicker()(GetAncestor(hwnd(), GA_ROOT), title_, PickerStart(Text()), chosen) && !chosen.empty())
    SetText(chosen);
}

LRESULT DirectoryEdit::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_SIZE:
      Arrange();
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_SETFONT:
    case WM_GETFONT:
      // Text and font messages reach the edit, so the field reads and writes like its edit; before
      // the edit exists they fall to Default.
      if (edit_) return SendMessageW(edit_, msg, wparam, lparam);
      break;
    case WM_SETFOCUS:
      // Focus given to the field passes straight to its edit.
      SetFocus(edit_);
      return 0;
    case WM_COMMAND:
      // Only the folder button's click is handled here; other commands, such as the edit's
      // notifications, go on to the parent.
      if (LOWORD(wparam) == kFieldButton && HIWORD(wparam) == BN_CLICKED) {
        ButtonClick();
        return 0;
      }
      break;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wparam);
      std::vector<std::filesystem::path> items;
      // 0xFFFFFFFF asks for the count of dropped items; each length query below leaves out the
      // terminating null, hence the + 1 before the copy and the resize after it.
      const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring item(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        item.resize(DragQueryFileW(drop, i, item.data(), static_cast<UINT>(item.size())));
        items.emplace_back(item);
      }
      // Frees the drop's memory; the item paths have already been copied.
      DragFinish(drop);
      // When DroppedFolder yields no folder, the text is left as it was.
      if (const auto folder = gui::DroppedFolder(items)) SetText(folder->wstring());
      return 0;
    }
  }
  if (ForParent(msg)) return SendMessageW(GetParent(hwnd()), msg, wparam, lparam);
  return Default(msg, wparam, lparam);
}

}  // namespace orvik::win
