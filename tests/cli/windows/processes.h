// Programs started by the Windows command line's tests: through pipes, as a
// script starts them, or in a console of their own, as Explorer does, with
// the test attached to that console to read its screen and press its keys.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "unicode.h"

namespace orvik::test {

// A program that lies beside this test program, or `relative` to its folder.
inline std::wstring Beside(std::wstring_view relative) {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring path = self.substr(0, self.find_last_of(L"\\/") + 1) + std::wstring(relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// What a program started with `command_line` writes to stdout and stderr
// (one pipe for both), and its exit code.
struct Output {
  std::string text;
  DWORD exit_code = ~0u;
};

inline Output RunAndRead(std::wstring command_line) {
  Output result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return {"<no pipe>"};
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    result.text = "<not started: " + std::to_string(GetLastError()) + ">";
  } else {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) result.text.append(buf, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}

// The console of a program started in one of its own, as a double-click in
// Explorer starts a console program, with this test process attached to it.
// CREATE_NO_WINDOW gives that console no window, so Wine makes it without a
// display too. While attached, the test reads the screen, presses keys, and
// can start further programs into the same console, as cmd.exe would.
class ChildConsole {
 public:
  // Attaches `attach_after` milliseconds after the start (see Waiting).
  explicit ChildConsole(std::wstring command_line, DWORD attach_after = 0) {
    for (int i = 0; i < 3; ++i) saved_[i] = GetStdHandle(kStd[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &holder_)) {
      why_ = "not started: error " + std::to_string(GetLastError());
      return;
    }
    // A test process may hold a console of Wine's that no program shows.
    FreeConsole();
    Sleep(attach_after);
    // The console is there once the program runs; a program that has ended
    // has taken it along.
    const ULONGLONG give_up = GetTickCount64() + 120000;
    while (!(attached_ = AttachConsole(holder_.dwProcessId))) {
      if (WaitForSingleObject(holder_.hProcess, 10) == WAIT_OBJECT_0 || GetTickCount64() > give_up) {
        why_ = "cannot attach to its console: error " + std::to_string(GetLastError());
        break;
      }
    }
    // This program's own output stays where CTest reads it. The console's
    // handles are given back when detaching: FreeConsole closes them.
    for (int i = 0; i < 3; ++i) {
      console_std_[i] = GetStdHandle(kStd[i]);
      SetStdHandle(kStd[i], saved_[i]);
    }
    if (attached_) {
      in_ = Open(L"CONIN$");
      out_ = Open(L"CONOUT$");
    }
  }
  ~ChildConsole() {
    if (holder_.hProcess) {
      if (WaitForSingleObject(holder_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(holder_.hProcess, 1);
      CloseHandle(holder_.hThread);
      CloseHandle(holder_.hProcess);
    }
    for (HANDLE h : {in_, out_})
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (attached_) {
      for (int i = 0; i < 3; ++i) SetStdHandle(kStd[i], console_std_[i]);
      FreeConsole();
      for (int i = 0; i < 3; ++i) SetStdHandle(kStd[i], saved_[i]);
    }
  }
  ChildConsole(const ChildConsole&) = delete;
  ChildConsole& operator=(const ChildConsole&) = delete;

  bool attached() const { return attached_; }
  const std::string& why() const { return why_; }
  HANDLE output() const { return out_; }
  HANDLE process() const { return holder_.hProcess; }

  // The screen's text, a line a row, without the blanks that fill a row.
  std::wstring Screen() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return L"<no screen>";
    std::wstring screen, row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
      DWORD got = 0;
      ReadConsoleOutputCharacterW(out_, row.data(), info.dwSize.X, COORD{0, y}, &got);
      const std::wstring_view text(row.data(), got);
      screen += std::wstring(text.substr(0, text.find_last_not_of(L' ') + 1)) + L"\n";
    }
    return screen.erase(screen.find_last_not_of(L'\n') + 1);
  }
  // Whether the screen comes to show `text`: true as soon as it does, false
  // once the program has ended without it.
  bool Shows(std::wstring_view text) const {
    const ULONGLONG give_up = GetTickCount64() + 120000;  // a hang, not slowness
    for (;;) {
      const bool ended = WaitForSingleObject(holder_.hProcess, 0) != WAIT_TIMEOUT;
      if (Screen().find(text) != std::wstring::npos) return true;
      if (ended || GetTickCount64() > give_up) return false;
      Sleep(20);
    }
  }
  // A key pressed (not yet released), as a user's finger gives it.
  bool PressKey(wchar_t key) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = TRUE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = static_cast<WORD>(key);
    record.Event.KeyEvent.uChar.UnicodeChar = key;
    DWORD written = 0;
    return WriteConsoleInputW(in_, &record, 1, &written) && written == 1;
  }
  // Events waiting in the console's input, unread by any program.
  DWORD PendingInput() const {
    DWORD events = 0;
    GetNumberOfConsoleInputEvents(in_, &events);
    return events;
  }
  // Starts a program into this console, as cmd.exe starts one: the
  // console's handles are its standard handles.
  Output RunHere(std::wstring command_line) const {
    Output result;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in_;
    startup.hStdOutput = out_;
    startup.hStdError = out_;
    SetHandleInformation(in_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
      result.text = "<not started: " + std::to_string(GetLastError()) + ">";
      return result;
    }
    // A program that waits for a key here would wait for ever.
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, 1);
      result.text = "<still running after two minutes: it waited>";
    }
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
  }

 private:
  static HANDLE Open(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }

  static constexpr DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  PROCESS_INFORMATION holder_{};
  HANDLE saved_[3] = {};
  HANDLE console_std_[3] = {};
  HANDLE in_ = INVALID_HANDLE_VALUE;
  HANDLE out_ = INVALID_HANDLE_VALUE;
  bool attached_ = false;
  std::string why_;
};

// A program that waits under `prompt` in a console of its own, with this
// test attached. A program looks once, at its start, whether its console is
// its own; a test that has attached by then shares it, and the program
// ends without waiting. So while it ends without the prompt, it is started
// again with a longer pause before attaching: a program that never waits
// fails every try. Null, with `why`, when none waited.
inline std::unique_ptr<ChildConsole> Waiting(const std::wstring& command_line, std::wstring_view prompt,
                                             std::string& why) {
  for (DWORD pause = 25; pause <= 25 * 1024; pause *= 2) {
    auto console = std::make_unique<ChildConsole>(command_line, pause);
    if (console->attached() && console->Shows(prompt)) return console;
    why = console->attached() ? "it ended without waiting; its screen:\n" + WideToUtf8(console->Screen())
                              : console->why();
  }
  return nullptr;
}

}  // namespace orvik::test
