/*
 * Binds Win32 windows to C++ Window objects and adds DPI helpers, control creation and the message
 * pumps. Create passes the object as the creation parameter. Proc stores it in GWLP_USERDATA at
 * WM_NCCREATE, routes later messages to the virtual HandleMessage, and unbinds at WM_NCDESTROY;
 * DestroyNow unbinds before destroying. MessageLoop and PumpPending both go through PreTranslate,
 * so keyboard navigation also works while a run pumps messages.
 */
#include "window.h"

#include <utility>

#include "names.h"
#include "placement.h"

namespace orvik::win {

namespace {

// Windows 10's per-monitor DPI calls, looked up at run time so that the
// program still starts on older systems (which scale the whole window).
template <typename F>
F UserCall(const char* name) {
  // Null when user32 does not export the name; every caller checks for that and takes its older
  // path.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

UINT ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

}  // namespace

UINT DpiOf(HWND hwnd) {
  static const auto for_window = UserCall<GetDpiForWindowFn>("GetDpiForWindow");
  if (for_window && hwnd) {
    // GetDpiForWindow gives 0 for an invalid window, which also falls back to the screen DPI.
    if (const UINT dpi = for_window(hwnd)) return dpi;
  }
  return ScreenDpi();
}

HFONT CreateGuiFont(UINT dpi) {
  static const auto for_dpi = UserCall<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (for_dpi && for_dpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
    return CreateFontIndirectW(&metrics.lfMessageFont);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    // The system metrics are for the system DPI: bring them to this one.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi),
                                            static_cast<int>(ScreenDpi()));
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

RECT OuterRect(RECT client, DWORD style, bool menu, DWORD ex_style, UINT dpi) {
  static const auto for_dpi = UserCall<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  if (!for_dpi || !for_dpi(&client, style, menu, ex_style, dpi))
    AdjustWindowRectEx(&client, style, menu, ex_style);
  return client;
}

Window::~Window() { DestroyNow(); }

void Window::DestroyNow() {
  if (!hwnd_) return;
  // Unbound first: the messages of the destruction must not reach an object
  // that is being destroyed.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  // hwnd_ is cleared before DestroyWindow, so any later call, such as the destructor's, does
  // nothing.
  DestroyWindow(std::exchange(hwnd_, nullptr));
}

bool Window::Create(const wchar_t* class_name, DWORD ex_style, DWORD style, const wchar_t* caption,
                    int x, int y, int width, int height, HWND parent, HMENU menu_or_id,
                    UINT class_style, HBRUSH background, HICON icon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class is registered only by the first Create with its name; later calls reuse it and ignore
  // their class_style, background and icon.
  if (!GetClassInfoExW(instance, class_name, &existing)) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = class_style;
    wc.lpfnWndProc = &Window::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = class_name;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    if (!RegisterClassExW(&wc)) return false;
  }
  // this goes out as lpCreateParams for Proc to pick up at WM_NCCREATE.
  return CreateWindowExW(ex_style, class_name, caption, style, x, y, width, height, parent, menu_or_id,
                         instance, this) != nullptr;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  return Default(msg, wparam, lparam);
}

LRESULT Window::Default(UINT msg, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd_, msg, wparam, lparam);
}

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE, or after unbinding, get default handling.
  if (!self) return DefWindowProcW(hwnd, msg, wparam, lparam);
  if (msg == WM_NCDESTROY) {
    // Unbound before the handler runs and hwnd_ cleared after it, so the object sees this last
    // message but no later one.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    const LRESULT result = self->HandleMessage(msg, wparam, lparam);
    self->hwnd_ = nullptr;
    return result;
  }
  return self->HandleMessage(msg, wparam, lparam);
}

HWND CreateControl(const wchar_t* class_name, const wchar_t* text, DWORD style, DWORD ex_style,
                   HWND parent, int id) {
  // Created at zero size for the owner to position; a child window's id travels in the HMENU
  // parameter.
  return CreateWindowExW(ex_style, class_name, text, style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                         nullptr);
}

HWND FindDescendant(HWND top, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  // EnumChildWindows walks all descendants, not only direct children; returning FALSE stops at the
  // first match, so with duplicate ids the first one enumerated wins.
  EnumChildWindows(
      top,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool PreTranslate(MSG& msg) {
  if (!msg.hwnd) return false;
  // Enter presses a window's default button; a held key's repeats do not
  // press it again (Go would stop the run it has just started).
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && (msg.lParam & (1 << 30))) return true;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  // IsDialogMessageW on the top-level window gives Tab, arrow and Esc handling to windows that are
  // not dialogs.
  return root && IsDialogMessageW(root, &msg);
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posted again so that the outer GetMessageW loop still sees the quit and ends with its
      // code.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

int MessageLoop() {
  MSG msg;
  BOOL got;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) != 0) {
    // GetMessageW returns -1 on failure; the loop then ends with code 1.
    if (got == -1) return 1;
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

HICON ProgramIcon(int size) {
  return static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void SetProgramIcons(HWND window) {
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}})
    SendMessageW(window, WM_SETICON, which, reinterpret_cast<LPARAM>(ProgramIcon(GetSystemMetrics(metric))));
}

void CenterOnScreen(HWND window, HWND screen_of, UINT flags) {
  RECT frame;
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(screen_of, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  // The window's own minimum; one that states none keeps its size.
  MINMAXINFO limits{};
  // Prefilled with the current size, so a window that sets no minimum is treated as unable to
  // shrink.
  limits.ptMinTrackSize = {width, height};
  SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const gui::Rect place =
      gui::PlaceOnScreen(width, height, limits.ptMinTrackSize.x, limits.ptMinTrackSize.y,
                         {area.left, area.top, area.right - area.left, area.bottom - area.top});
  // SWP_NOSIZE when the size is unchanged, so a plain move sends no resize.
  const UINT keep_size = place.width == width && place.height == height ? SWP_NOSIZE : 0;
  SetWindowPos(window, nullptr, place.x, place.y, place.width, place.height, keep_size | SWP_NOZORDER | flags);
}

}  // namespace orvik::win
