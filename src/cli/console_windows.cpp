#include "console_windows.h"

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include <algorithm>

#include "unicode.h"

namespace orvik::cli {

std::vector<std::string> Utf8ArgumentsOf(const wchar_t* command_line) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(command_line, &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) args.push_back(WideToUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

std::vector<std::string> Utf8Arguments() { return Utf8ArgumentsOf(GetCommandLineW()); }

std::vector<std::string> WithWindowsHelp(std::vector<std::string> args) {
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == "/?") args[i] = "--help";
  return args;
}

bool UseUtf8Console() { return SetConsoleOutputCP(CP_UTF8) != 0; }

Sink SinkOf(void* handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? Sink::kConsole
                                                                                  : Sink::kBytes;
}

std::size_t WholeCharacters(std::string_view utf8) {
  const std::size_t n = utf8.size();
  // Only a lead byte among the last three can still be waiting for bytes.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, n); ++back) {
    const auto c = static_cast<unsigned char>(utf8[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its lead lies further back
    std::size_t length = 1;
    if (c >= 0xC2 && c <= 0xDF)
      length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
      length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
      length = 4;
    return length > back ? n - back : n;
  }
  return n;
}

Utf8Output::Utf8Output(void* handle) : handle_(handle), console_(SinkOf(handle) == Sink::kConsole) {}

Utf8Output::~Utf8Output() {
  if (!waiting_.empty()) ToConsole("\xEF\xBF\xBD");  // U+FFFD for the one cut character
}

void Utf8Output::Write(std::string_view text) {
  if (!console_) {
    while (!text.empty()) {
      DWORD done = 0;
      const auto n = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
      if (!WriteFile(handle_, text.data(), n, &done, nullptr) || done == 0) return;
      text.remove_prefix(done);
    }
    return;
  }
  waiting_.append(text);
  const std::size_t whole = WholeCharacters(waiting_);
  ToConsole(std::string_view(waiting_).substr(0, whole));
  waiting_.erase(0, whole);
}

void Utf8Output::ToConsole(std::string_view text) {
  if (text.empty()) return;
  // Bytes that are no UTF-8 become U+FFFD.
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  // Older consoles refuse large writes; a part never ends between the two
  // halves of a surrogate pair.
  constexpr std::size_t kPart = 8192;
  for (std::size_t at = 0; at < wide.size();) {
    std::size_t n = std::min(wide.size() - at, kPart);
    if (at + n < wide.size() && IS_HIGH_SURROGATE(wide[at + n - 1])) --n;
    DWORD done = 0;
    if (!WriteConsoleW(handle_, wide.data() + at, static_cast<DWORD>(n), &done, nullptr) || done == 0)
      return;
    at += done;
  }
}

bool ConsoleIsOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

namespace {

// Keys that only change others: pressing Shift alone does not answer
// "press a key".
bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

HANDLE OpenConsole(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

}  // namespace

void WaitForKey(std::string_view prompt) {
  // The console itself, whatever the standard handles were redirected to.
  const HANDLE in = OpenConsole(L"CONIN$");
  if (in == INVALID_HANDLE_VALUE) return;
  // A key pressed before the prompt was shown does not answer it.
  FlushConsoleInputBuffer(in);
  if (const HANDLE out = OpenConsole(L"CONOUT$"); out != INVALID_HANDLE_VALUE) {
    Utf8Output(out).Write(prompt);
    CloseHandle(out);
  }
  // Ctrl+C arrives as a key, not as the signal that stops a run.
  DWORD mode = 0;
  const bool has_mode = GetConsoleMode(in, &mode);
  if (has_mode) SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
  for (;;) {
    INPUT_RECORD record{};
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !IsModifier(record.Event.KeyEvent.wVirtualKeyCode))
      break;
  }
  if (has_mode) SetConsoleMode(in, mode);
  CloseHandle(in);
}

}  // namespace orvik::cli
