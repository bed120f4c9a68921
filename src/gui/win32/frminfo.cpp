#include "frminfo.h"

#include <utility>

#include "about.h"
#include "links.h"
#include "names.h"
#include "resource.h"
#include "text.h"
#include "texts.h"

namespace orvik::win {

TfrmInfo* frmInfo = nullptr;

namespace {

// A normal sizeable window, like the main one; nothing in it follows its size.
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;
constexpr int kClientWidth = 264;
constexpr int kClientHeight = 333;

struct LabelRow {
  int id;
  int x, y;
  bool link;
};

// Top left corners; each label takes the size of its text.
constexpr LabelRow kLabels[] = {
    {kInfoLabel1, 25, 16, false},  {kInfoLabel2, 48, 48, false},   {kInfoLabel3, 25, 80, false},
    {kInfoLabel4, 25, 104, false}, {kInfoLabel5, 25, 120, false},  {kInfoLabel6, 72, 105, true},
    {kInfoLabel7, 72, 120, true},  {kInfoLabel8, 104, 200, true},  {kInfoLabel9, 104, 240, true},
    {kInfoLabel10, 26, 165, false}, {kInfoLabel11, 25, 302, true},
};

// English in every language: the window does not follow the switch.
std::wstring English(Text text) { return Words(text, 1); }

}  // namespace

TfrmInfo::~TfrmInfo() {
  DestroyNow();
  if (font_) DeleteObject(font_);
  if (title_font_) DeleteObject(title_font_);
}

bool TfrmInfo::Create(HWND owner) {
  if (!Window::Create(L"OrvikInfo", kExStyle, kStyle, English(Text::AboutCaption).c_str(),
                      CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, owner, nullptr, 0,
                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)))
    return false;
  // The program's icon on every window.
  SetProgramIcons(hwnd());
  // Ok first: it is the only control that takes the focus.
  button1_ = CreateControl(L"BUTTON", English(Text::AboutOk).c_str(), BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
                           hwnd(), kInfoButton1);
  for (std::size_t i = 0; i < std::size(kLabels); ++i)
    labels_[i].Create(hwnd(), kLabels[i].id, kLabels[i].link);
  const auto texts = orvik::gui::InfoLabelTexts();
  static_assert(std::size(kLabels) == std::tuple_size_v<decltype(texts)>);
  for (std::size_t i = 0; i < std::size(kLabels); ++i) SetWindowTextW(labels_[i].hwnd(), Wide(texts[i]).c_str());
  bevel1_.Create(hwnd(), kInfoBevel1);
  bevel2_.Create(hwnd(), kInfoBevel2);
  social_badge_.Create(hwnd(), kInfoSpeedButton1, LoadScaledPicture(IDR_BADGE_SOCIAL), true);
  blog_badge_.Create(hwnd(), kInfoSpeedButton2, LoadScaledPicture(IDR_BADGE_BLOG), true);
  ApplyDpi(DpiOf(hwnd()));
  return true;
}

void TfrmInfo::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT old_font = font_, old_title = title_font_;
  font_ = CreateGuiFont(dpi);
  LOGFONTW title{};
  title.lfHeight = -S(27);  // a character height of 27 pixels
  title.lfWeight = FW_BOLD;
  title.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(title.lfFaceName, L"Arial", LF_FACESIZE);
  title_font_ = CreateFontIndirectW(&title);
  SendMessageW(button1_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  for (Label& label : labels_) SendMessageW(label.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  labels_[0].SetLook(title_font_, RGB(0, 0, 0));
  if (old_font) DeleteObject(old_font);
  if (old_title) DeleteObject(old_title);
  social_badge_.SetDpi(dpi);
  blog_badge_.SetDpi(dpi);

  for (std::size_t i = 0; i < std::size(kLabels); ++i) {
    SetWindowPos(labels_[i].hwnd(), nullptr, S(kLabels[i].x), S(kLabels[i].y), 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    labels_[i].FitToText();
  }
  const auto place = [](HWND hwnd, int x, int y, int width, int height) {
    SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  };
  place(bevel1_.hwnd(), S(8), S(136), S(248), S(18));
  place(bevel2_.hwnd(), S(8), S(264), S(248), S(18));
  place(social_badge_.hwnd(), S(24), S(192), S(64), S(24));
  place(blog_badge_.hwnd(), S(25), S(232), S(71), S(28));
  place(button1_, S(176), S(296), S(75), S(25));

  RECT client{0, 0, S(kClientWidth), S(kClientHeight)};
  const RECT outer = OuterRect(client, kStyle, false, kExStyle, dpi);
  SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TfrmInfo::ShowModal(HWND owner) {
  if (modal_) return IDCANCEL;  // already showing
  // Owned by `owner` while shown over it (and only then: a window that
  // goes takes the windows it owns with it).
  const LONG_PTR owned_by = GetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT);
  if (owner) SetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));

  // At the centre of the screen, every time.
  CenterOnScreen(hwnd(), owner ? owner : hwnd(), SWP_NOACTIVATE);

  const bool owner_enabled = owner && IsWindowEnabled(owner);
  if (owner_enabled) EnableWindow(owner, FALSE);
  ShowWindow(hwnd(), SW_SHOW);
  SetActiveWindow(hwnd());
  SetFocus(button1_);
  modal_ = true;
  MSG msg;
  while (modal_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the outer loop gets the news too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) break;
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  modal_ = false;
  // The owner takes input again before this window hides, so that the
  // activation goes back to it and not to another program.
  if (owner_enabled) EnableWindow(owner, TRUE);
  ShowWindow(hwnd(), SW_HIDE);
  if (owner) SetActiveWindow(owner);
  SetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT, owned_by);
  return IDCANCEL;
}

void TfrmInfo::Button1Click() {
  // Closing ends the modal showing; the window stays for the next one.
  if (modal_) {
    modal_ = false;
    PostMessageW(hwnd(), WM_NULL, 0, 0);  // wakes the modal loop
  } else {
    ShowWindow(hwnd(), SW_HIDE);
  }
}

void TfrmInfo::OpenLink(const std::string& address) { win::OpenLink(address); }

void TfrmInfo::ShowNotices(std::string_view title, std::string_view text) {
  MessageBoxW(hwnd(), Wide(text).c_str(), Wide(title).c_str(), MB_OK);
}

LRESULT TfrmInfo::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      const int code = HIWORD(wparam);
      if (id == kInfoButton1 && code == BN_CLICKED) Button1Click();
      // Esc and Enter, from the dialog manager.
      else if ((id == IDCANCEL || id == IDOK) && lparam == 0) Button1Click();
      else if (id == kInfoLabel6 && code == STN_CLICKED) Label6Click();
      else if (id == kInfoLabel7 && code == STN_CLICKED) Label7Click();
      else if (id == kInfoLabel11 && code == STN_CLICKED) Label11Click();
      else if ((id == kInfoSpeedButton1 && code == BN_CLICKED) || (id == kInfoLabel8 && code == STN_CLICKED))
        SpeedButton1Click();
      else if ((id == kInfoSpeedButton2 && code == BN_CLICKED) || (id == kInfoLabel9 && code == STN_CLICKED))
        SpeedButton2Click();
      return 0;
    }
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyDpi(HIWORD(wparam));
      return 0;
    }
    case WM_SETFOCUS:
      SetFocus(button1_);
      return 0;
    case WM_CLOSE:
      // The close box does what Ok does; the window is never destroyed by it.
      Button1Click();
      return 0;
  }
  return Default(msg, wparam, lparam);
}

}  // namespace orvik::win
