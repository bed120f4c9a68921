#include "frmmain.h"

#include <commctrl.h>

#include "about.h"
#include "frminfo.h"
#include "names.h"
#include "registry.h"
#include "resource.h"
#include "rundisplay.h"
#include "text.h"

namespace orvik::win {

TfrmMain* frmMain = nullptr;

namespace {

// Client area under the menu bar, at 96 DPI.
constexpr int kClientWidth = 536;
constexpr int kClientHeight = 508;
constexpr int kPanelHeight = 192;
constexpr int kBarHeight = 20;
constexpr int kStatusHeight = 23;
// Labels wrap rather than run under the folder fields.
constexpr int kLabelMaxWidth = 172;

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

HWND Child(HWND parent, const wchar_t* class_name, DWORD style, DWORD ex_style, int id) {
  return CreateControl(class_name, L"", style, ex_style, parent, id);
}

void Place(HWND hwnd, int x, int y, int width, int height) {
  SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

TfrmMain::TfrmMain(orvik::FileServices& files, std::unique_ptr<orvik::gui::Preferences> preferences)
    : MainForm(preferences ? std::move(preferences) : std::make_unique<RegistryPreferences>(), files) {}

TfrmMain::~TfrmMain() {
  // The window (with its menu) goes before the font it uses.
  DestroyNow();
  if (font_) DeleteObject(font_);
}

std::wstring TfrmMain::ProgramTitle() { return Wide(orvik::about::kProgramTitle); }

bool TfrmMain::Create() {
  if (!Window::Create(L"OrvikMain", WS_EX_CONTROLPARENT, kStyle, ProgramTitle().c_str(), CW_USEDEFAULT,
                      CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr, nullptr, 0,
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1), ProgramIcon(32)))
    return false;
  SetProgramIcons(hwnd());
  BuildMenu();

  // Creation order is the keyboard's order: in the panel the options, Go,
  // then the two fields; the log after the panel.
  panel_.Create(hwnd(), kPanel1);
  HWND panel = panel_.hwnd();
  radio_group_.Create(panel, kRadioGroup1, 2);
  // Go is the window's default button: Enter presses it from the fields and
  // the options too (DM_GETDEFID).
  button2_ = Child(panel, L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 0, kButton2);
  directory_edit1_.Create(panel, kDirectoryEdit1);
  directory_edit2_.Create(panel, kDirectoryEdit2);
  source_label_.Create(panel, kLblOrdnerCHKDateien, false);
  output_label_.Create(panel, kLblAusgabeCHKDateien, false);
  german_flag_.Create(panel, kSpeedButton1, LoadScaledPicture(IDR_FLAG_DE), false);
  english_flag_.Create(panel, kSpeedButton2, LoadScaledPicture(IDR_FLAG_UK), false);

  progress_bar1_ = Child(hwnd(), PROGRESS_CLASSW, PBS_SMOOTH, 0, kProgressBar1);
  progress_bar2_ = Child(hwnd(), PROGRESS_CLASSW, 0, 0, kProgressBar2);
  SendMessageW(progress_bar1_, PBM_SETSTEP, 1, 0);
  memo1_ = Child(hwnd(), L"EDIT",
                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL | WS_VSCROLL | WS_TABSTOP,
                 WS_EX_CLIENTEDGE, kMemo1);
  // No length limit: a run over many fragments writes a long log.
  SendMessageW(memo1_, EM_SETLIMITTEXT, 0, 0);
  LeaveDialogKeys(memo1_);
  status_bar1_ = Child(hwnd(), STATUSCLASSNAMEW, SBARS_SIZEGRIP, 0, kStatusBar1);
  SendMessageW(status_bar1_, SB_SIMPLE, TRUE, 0);

  ApplyDpi(DpiOf(hwnd()));
  SizeForClient();
  Created(std::make_unique<RunDisplay>(memo1_, progress_bar1_, progress_bar2_, status_bar1_,
                                       [this] { Layout(); }));
  return true;
}

void TfrmMain::SizeForClient() {
  RECT client{0, 0, S(kClientWidth), S(kClientHeight)};
  const RECT outer = OuterRect(client, kStyle, true, WS_EX_CONTROLPARENT, dpi_);
  SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The menu bar's height comes from its font; a bar that came out higher
  // than reckoned is made up for.
  RECT got;
  GetClientRect(hwnd(), &got);
  const int short_by = S(kClientHeight) - got.bottom;
  if (short_by != 0)
    SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + short_by,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfrmMain::BuildMenu() {
  menu_ = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU options = CreatePopupMenu();
  HMENU help = CreatePopupMenu();
  // Named by SetWords.
  AppendMenuW(file, MF_STRING, kBeenden2, L"");
  AppendMenuW(options, MF_STRING, kWeitereDateitypenerkennen1, L"");
  AppendMenuW(help, MF_STRING, kInfo2, L"");
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"");
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(options), L"");
  AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(help), L"");
  SetMenu(hwnd(), menu_);
}

void TfrmMain::SetMenuText(HMENU menu, UINT item, bool by_position, std::string_view text) {
  std::wstring copy = Wide(text);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = copy.data();
  SetMenuItemInfoW(menu, item, by_position, &info);
}

void TfrmMain::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT old = font_;
  font_ = CreateGuiFont(dpi);
  for (HWND control : {panel_.hwnd(), radio_group_.hwnd(), button2_, directory_edit1_.hwnd(),
                       directory_edit2_.hwnd(), source_label_.hwnd(), output_label_.hwnd(), memo1_,
                       status_bar1_})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  if (old) DeleteObject(old);
  german_flag_.SetDpi(dpi);
  english_flag_.SetDpi(dpi);
  directory_edit1_.SetDpi(dpi);
  directory_edit2_.SetDpi(dpi);
  PlacePanelControls();
  Layout();
}

void TfrmMain::PlacePanelControls() {
  // Fixed to the panel's top left corner, whatever the window's size.
  Place(directory_edit1_.hwnd(), S(192), S(41), S(307), S(21));
  Place(directory_edit2_.hwnd(), S(192), S(72), S(307), S(21));
  Place(radio_group_.hwnd(), S(184), S(104), S(335), S(40));
  Place(button2_, S(440), S(152), S(75), S(25));
  Place(german_flag_.hwnd(), S(448), S(0), S(32), S(22));
  Place(english_flag_.hwnd(), S(488), S(0), S(31), S(22));
  Place(source_label_.hwnd(), S(16), S(48), 0, 0);
  Place(output_label_.hwnd(), S(16), S(79), 0, 0);
  FitLabels();
}

SIZE TfrmMain::MinimumSize() const {
  // The log's lines are as high as its font's.
  TEXTMETRICW metrics{};
  HDC dc = GetDC(memo1_);
  HGDIOBJ old = SelectObject(dc, font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(memo1_, dc);
  const int log = orvik::gui::kLogLinesAtLeast * metrics.tmHeight + S(4);  // and its sunken edge
  RECT client{0, 0, S(kClientWidth), S(kPanelHeight + 2 * kBarHeight + kStatusHeight) + log};
  const RECT outer = OuterRect(client, kStyle, true, WS_EX_CONTROLPARENT, dpi_);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

void TfrmMain::FitLabels() {
  source_label_.FitToText(S(kLabelMaxWidth));
  output_label_.FitToText(S(kLabelMaxWidth));
}

void TfrmMain::Layout() {
  RECT client;
  GetClientRect(hwnd(), &client);
  const int width = client.right;
  // The status bar sizes itself to the window's bottom edge.
  SendMessageW(status_bar1_, SB_SETMINHEIGHT, S(kStatusHeight) - 2 * GetSystemMetrics(SM_CYBORDER), 0);
  SendMessageW(status_bar1_, WM_SIZE, 0, 0);
  // The bar repaints only what a wider window uncovers; its size grip would
  // stay drawn at the old right end.
  InvalidateRect(status_bar1_, nullptr, TRUE);
  RECT status;
  GetWindowRect(status_bar1_, &status);
  const int status_top = client.bottom - (status.bottom - status.top);

  Place(panel_.hwnd(), 0, 0, width, S(kPanelHeight));
  int top = S(kPanelHeight);
  Place(progress_bar1_, 0, top, width, S(kBarHeight));
  top += S(kBarHeight);
  // The scan bar is aligned under the first one; while it is hidden the log
  // takes its room.
  if (IsWindowVisible(progress_bar2_)) {
    Place(progress_bar2_, 0, top, width, S(kBarHeight));
    top += S(kBarHeight);
  }
  Place(memo1_, 0, top, width, status_top > top ? status_top - top : 0);
}

void TfrmMain::Show() {
  // Placed at the centre of the screen (its work area) each time it is
  // shown, within it, smaller down to its minimum where the screen is small.
  CenterOnScreen(hwnd(), hwnd());
  ShowWindow(hwnd(), SW_SHOW);
  UpdateWindow(hwnd());
}

// --- handlers ----------------------------------------------------------------

void TfrmMain::Info2Click() {
  if (frmInfo) frmInfo->ShowModal(hwnd());
}

// --- MainForm ----------------------------------------------------------------

void TfrmMain::SetWords(const orvik::gui::MainWords& words, int option) {
  SetMenuText(menu_, kDatei2Position, true, words.file);
  SetMenuText(menu_, kN2Position, true, words.help);
  SetMenuText(menu_, kBeenden2, false, words.exit);
  SetMenuText(menu_, kInfo2, false, words.info);
  SetMenuText(menu_, kOptionen1Position, true, words.options);
  SetMenuText(menu_, kWeitereDateitypenerkennen1, false, words.more_types);
  DrawMenuBar(hwnd());
  SetWindowTextW(source_label_.hwnd(), Wide(words.source_label).c_str());
  SetWindowTextW(output_label_.hwnd(), Wide(words.output_label).c_str());
  FitLabels();
  radio_group_.SetItems({Wide(words.copy), Wide(words.move)});
  radio_group_.SetItemIndex(option);
  german_flag_.SetName(Wide(words.german_flag));
  english_flag_.SetName(Wide(words.english_flag));
  directory_edit1_.SetTitle(Wide(words.source_label));
  directory_edit2_.SetTitle(Wide(words.output_label));
  for (DirectoryEdit* field : {&directory_edit1_, &directory_edit2_}) field->SetButtonName(Wide(words.choose_folder));
}

void TfrmMain::SetGoText(std::string_view text) { SetWindowTextW(button2_, Wide(text).c_str()); }

orvik::gui::Inputs TfrmMain::ReadInputs() const {
  return {Utf8(directory_edit1_.Text()), Utf8(directory_edit2_.Text()), radio_group_.ItemIndex()};
}

void TfrmMain::SetSourceFolder(const std::filesystem::path& folder) { directory_edit1_.SetText(folder.wstring()); }

void TfrmMain::SetMoreTypesItem(bool checked, bool available) {
  CheckMenuItem(menu_, kWeitereDateitypenerkennen1, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  EnableMenuItem(menu_, kWeitereDateitypenerkennen1, MF_BYCOMMAND | (available ? MF_ENABLED : MF_GRAYED));
}

void TfrmMain::CloseWindow() {
  // A run in progress still writes to the controls: until it has returned
  // the window only hides.
  if (Running())
    ShowWindow(hwnd(), SW_HIDE);
  else
    DestroyWindow(hwnd());
}

// --- messages ----------------------------------------------------------------

LRESULT TfrmMain::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      const bool from_menu = lparam == 0 && code == 0;
      if (id == kButton2 && code == BN_CLICKED) Button2Click();
      else if (id == kSpeedButton1 && code == BN_CLICKED) SpeedButton1Click();
      else if (id == kSpeedButton2 && code == BN_CLICKED) SpeedButton2Click();
      else if (id == kBeenden2 && from_menu) Beenden2Click();
      else if (id == kInfo2 && from_menu) Info2Click();
      else if (id == kWeitereDateitypenerkennen1 && from_menu) WeitereDateitypenerkennen1Click();
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      // The log is read-only but reads like a page, not like a label.
      if (reinterpret_cast<HWND>(lparam) == memo1_) {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO: {
      // However small the window is made, the panel stays whole and the log
      // keeps a few lines.
      const SIZE smallest = MinimumSize();
      reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = {smallest.cx, smallest.cy};
      return 0;
    }
    case DM_GETDEFID:
      return MAKELRESULT(kButton2, DC_HASDEFID);
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyDpi(HIWORD(wparam));
      return 0;
    }
    case WM_ACTIVATE:
      // The focus comes back to where it was when the window was left.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd(), focus)) focus_ = focus;
      }
      break;
    case WM_SETFOCUS: {
      HWND target = focus_ && IsWindow(focus_) && IsChild(hwnd(), focus_) ? focus_ : nullptr;
      if (!target) target = GetNextDlgTabItem(hwnd(), nullptr, FALSE);
      if (target) SetFocus(target);
      return 0;
    }
    case WM_CLOSE:
      // The close box does what File/Exit does.
      Beenden2Click();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return Default(msg, wparam, lparam);
}

}  // namespace orvik::win
