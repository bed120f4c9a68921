/*
 * Helpers for tests that drive the main and info windows inside the test's own process. They find
 * controls by name through the id tables, read texts, the status bar, menus, tooltips and
 * accessible names, and send clicks, keys, drops and menu commands straight to the windows. Later
 * queues work on a message-only window, so it runs once a message loop in that thread dispatches
 * it. Fragments writes the fixture files into a fresh temporary folder and deletes it on
 * destruction. OnceAfterFile hooks the window's during_run callback so that it acts once a given
 * number of files is done.
 */
#include "harness.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>

#include "window_fragments.h"

namespace orvik::win::test {

const std::vector<std::string> kGermanRun = orvik::test::kWindowGermanRun;
const std::vector<std::string> kGermanRunStoppedAfterA = orvik::test::kWindowGermanRunStoppedAfterA;
const std::vector<std::string> kAllMoved = orvik::test::kWindowAllMoved;

HWND MainControl(const TfrmMain& window, std::string_view name) {
  const int id = IdOf(kMainControls, name);
  // An id of 0 is taken as a name not in the table, so no search is made. The failure is recorded
  // without ending the test, and the caller gets nullptr.
  HWND found = id ? FindDescendant(window.hwnd(), id) : nullptr;
  if (!found) ADD_FAILURE() << "no control named " << name;
  return found;
}

HWND InfoControl(const TfrmInfo& window, std::string_view name) {
  const int id = IdOf(kInfoControls, name);
  HWND found = id ? FindDescendant(window.hwnd(), id) : nullptr;
  if (!found) ADD_FAILURE() << "no control named " << name;
  return found;
}

std::string TextOf(HWND hwnd) { return Utf8(WindowText(hwnd)); }

std::vector<std::string> LogLines(const TfrmMain& window) {
  const std::string text = TextOf(MainControl(window, "Memo1"));
  std::vector<std::string> lines;
  // An empty memo gives no lines rather than one empty line. Otherwise the text is split at each
  // CRLF: "a\r\nb" gives {"a", "b"}, and "a\r\n" gives {"a", ""}.
  if (text.empty()) return lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", from);
    lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 2;
  }
  return lines;
}

std::string Status(const TfrmMain& window) {
  HWND bar = MainControl(window, "StatusBar1");
  // A simple status bar's one text is read as part 0 (and set as SB_SIMPLEID).
  const auto length = LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, 0, 0));
  std::wstring text(length + 1u, L'\0');
  SendMessageW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return Utf8(text);
}

std::string MenuText(const TfrmMain& window, UINT item, bool by_position) {
  wchar_t text[64] = {};
  GetMenuStringW(GetMenu(window.hwnd()), item, text, 64, by_position ? MF_BYPOSITION : MF_BYCOMMAND);
  return Utf8(text);
}

RECT Geometry(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  // The window rectangle comes in screen coordinates. Mapping its two corners into the parent's
  // client area gives the position the control was placed at.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int S(HWND window, int pixels) { return Scale(pixels, DpiOf(window)); }

RECT S(HWND window, RECT rect) {
  return {S(window, rect.left), S(window, rect.top), S(window, rect.right), S(window, rect.bottom)};
}

void Click(HWND control) { SendMessageW(control, BM_CLICK, 0, 0); }

void PressKey(HWND target, WPARAM key, const std::vector<BYTE>& held, LPARAM flags) {
  // The dialog manager asks the thread's key state for Shift.
  BYTE before[256], state[256];
  // The current state is saved so that it can be put back afterwards; otherwise the held keys
  // would still look pressed to later keys.
  GetKeyboardState(before);
  std::copy(std::begin(before), std::end(before), state);
  // A high bit of 0x80 marks a key as down.
  for (BYTE down : held) state[down] = 0x80;
  SetKeyboardState(state);
  // The message has a repeat count of 1 and the scan code in bits 16 to 23. PreTranslate gets it
  // first, as a message loop would, and only a message it does not consume is translated and
  // dispatched.
  MSG msg{target, WM_KEYDOWN, key, 1 | (LPARAM{MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)} << 16) | flags,
          0, {}};
  if (!PreTranslate(msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  SetKeyboardState(before);
}

std::string TooltipOf(HWND control) {
  struct Search {
    HWND tool;
    std::wstring text;
  } search{control, {}};
  // Only this thread's top-level windows are searched. The first tooltip control that knows a tool
  // registered on the control's parent, with the control's handle as its id, supplies the text.
  // The result is empty when none does, and at most 256 characters long.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM data) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (lstrcmpiW(name, TOOLTIPS_CLASSW) != 0) return TRUE;
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t text[256] = {};
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = GetParent(s->tool);
        info.uId = reinterpret_cast<UINT_PTR>(s->tool);
        if (!SendMessageW(hwnd, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info))) return TRUE;
        info.lpszText = text;
        SendMessageW(hwnd, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
        s->text = text;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return Utf8(search.text);
}

std::string AccessibleName(HWND control) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))))
    return "(no accessible object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string result;
  // The object is asked for its own name (CHILDID_SELF). An object without a name gives an empty
  // string, unlike the marker returned when there is no object at all.
  if (accessible->get_accName(self, &name) == S_OK && name) result = Utf8(name);
  SysFreeString(name);
  accessible->Release();
  return result;
}

void DropFiles(HWND target, const std::vector<fs::path>& items) {
  // DROPFILES, then each path and a terminating empty one, in UTF-16.
  std::wstring names;
  for (const fs::path& item : items) names += item.wstring() + L'\0';
  names += L'\0';
  // GHND zero-fills the block, so the drop point and fNC stay 0. Paths {"a", "b"} are laid out
  // after the header as "a\0b\0\0", with pFiles giving the header's size as their offset.
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::copy(names.begin(), names.end(), reinterpret_cast<wchar_t*>(drop + 1));
  GlobalUnlock(memory);
  // The receiver frees it (DragFinish).
  SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void MenuCommand(HWND window, int id) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void SetText(HWND control, std::string_view utf8) {
  const std::wstring text = Wide(utf8);
  SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SetFolders(const TfrmMain& window, const fs::path& source, const fs::path& output) {
  SetText(MainControl(window, "DirectoryEdit1"), Utf8(source.wstring()));
  SetText(MainControl(window, "DirectoryEdit2"), Utf8(output.wstring()));
}

HWND Option(TfrmMain& window, std::string_view text) {
  RadioGroup& group = window.RadioGroup1();
  for (int i = 0; HWND item = group.Item(i); ++i)
    if (TextOf(item) == text) return item;
  return nullptr;
}

std::vector<std::string> CheckedOptions(TfrmMain& window) {
  std::vector<std::string> checked;
  RadioGroup& group = window.RadioGroup1();
  for (int i = 0; HWND item = group.Item(i); ++i)
    if (SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED) checked.push_back(TextOf(item));
  return checked;
}

namespace {

constexpr UINT kRunLater = WM_APP + 1;

// A message-only window that runs the work its messages carry.
HWND LaterWindow() {
  // The window is created once, on the first use, in the calling thread. Its messages run only
  // when that thread pumps its queue.
  static HWND window = [] {
    WNDCLASSW wc{};
    wc.lpszClassName = L"OrvikTestLater";
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) -> LRESULT {
      if (msg != kRunLater) return DefWindowProcW(hwnd, msg, wparam, lparam);
      // The handler takes ownership of the heap function posted by Later. The unique_ptr deletes
      // it after it runs, even if it throws.
      std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(lparam));
      (*work)();
      return 0;
    };
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                           nullptr);
  }();
  return window;
}

}  // namespace

void Later(std::function<void()> work) {
  auto* posted = new std::function<void()>(std::move(work));
  // If the post fails, no handler will ever free the function, so it is deleted here.
  if (!PostMessageW(LaterWindow(), kRunLater, 0, reinterpret_cast<LPARAM>(posted))) {
    delete posted;
    ADD_FAILURE() << "cannot post";
  }
}

Fragments::Fragments() {
  std::random_device random;
  // A random suffix keeps concurrent or leftover fixture folders apart.
  root_ = fs::temp_directory_path() / (L"orvik-win-" + std::to_wstring(random()));
  source_ = root_ / Wide(orvik::test::kWindowSourceFolder);
  output_ = root_ / Wide(orvik::test::kWindowOutputFolder);
  fs::create_directories(source_);
  fs::create_directories(output_);
  for (const auto& [name, bytes] : orvik::test::WindowFragments()) Write(source_ / Wide(name), bytes);
}

Fragments::~Fragments() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing when removal fails.
  fs::remove_all(root_, ignored);
}

std::vector<std::string> Fragments::Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(Utf8(entry.path().filename().wstring()));
  // Sorting makes comparisons independent of the order the directory is listed in.
  std::sort(names.begin(), names.end());
  return names;
}

void Fragments::Write(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed ASSERT here returns from Write only; the constructor carries on with the next file.
  ASSERT_TRUE(out.good()) << "cannot write fixture " << file.string();
}

void OnceAfterFile(ProbeMain& window, int file, std::function<void()> action) {
  auto done = std::make_shared<bool>(false);
  // Any earlier during_run is replaced. The callback fires repeatedly, and the shared flag lets
  // the action run only on the first call at which Files().done has reached `file`; with file 1,
  // that is once the first file is done. The window is held by reference and must outlive the run.
  window.during_run = [&window, file, action, done] {
    if (*done || window.Files().done < file) return;
    *done = true;
    action();
  };
}

}  // namespace orvik::win::test
