// Arguments and console of the command line on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_windows.h"
#include "unicode.h"

namespace orvik::cli {
namespace {

using Args = std::vector<std::string>;

TEST(Win32Console, CommandLineSplitsAsWindowsSplitsIt) {
  struct Case {
    const wchar_t* line;
    Args args;
  };
  const Case cases[] = {
      {L"orvik-cli.exe move \"C:\\Fundst\u00FCcke\\FOUND.000\" Z:\\out",
       {"orvik-cli.exe", "move", "C:\\Fundst\xC3\xBC" "cke\\FOUND.000", "Z:\\out"}},
      {L"cli \"C:\\FOUND.000\\\\\" D:\\", {"cli", "C:\\FOUND.000\\", "D:\\"}},  // \\" ends the quote
      {L"cli a\\\"b \"\u0141\u00F3d\u017A \U0001F4C1\"", {"cli", "a\"b", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xF0\x9F\x93\x81"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ArgumentsOf(c.line), c.args);
}

// Output of a program started with `command_line`, read through a pipe.
std::string RunAndRead(std::wstring command_line) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return "<no pipe>";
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
  std::string out;
  if (!started) {
    out = "<not started: " + std::to_string(GetLastError()) + ">";
  } else {
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return out;
}

TEST(Win32Console, ProgramGetsItsUmlautArgumentsAsUtf8) {
  // The probe is built next to this program.
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  const std::wstring probe = self.substr(0, self.find_last_of(L"\\/") + 1) + L"win32_args_probe.exe";
  const std::string out =
      RunAndRead(L"\"" + probe + L"\" move \"C:\\Fundst\u00FCcke \u00C4\u00D6\u00DC\" Z:\\Gr\u00F6\u00DFe\\");
  // A pipe has no console; with one, its code page must have become UTF-8.
  const std::string console = out.substr(0, out.find('\n'));
  EXPECT_TRUE(console == "console utf-8" || console == "console refused") << out;
  EXPECT_NE(out.find("\nmove\nC:\\Fundst\xC3\xBC" "cke \xC3\x84\xC3\x96\xC3\x9C\nZ:\\Gr\xC3\xB6\xC3\x9F" "e\\\n"),
            std::string::npos)
      << out;
}

TEST(Win32Console, OutputCodePageBecomesUtf8) {
  // Tests run without a console (output goes to CTest's pipe); make one.
  const bool own = GetConsoleOutputCP() == 0 && AllocConsole();
  if (GetConsoleOutputCP() == 0)
    GTEST_SKIP() << "no console to be had here (AllocConsole: error " << GetLastError()
                 << "; Wine without a terminal or display has none)";
  const UINT before = GetConsoleOutputCP();
  EXPECT_TRUE(UseUtf8Console());
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
  SetConsoleOutputCP(before);
  if (own) FreeConsole();
}

}  // namespace
}  // namespace orvik::cli
