// Arguments and console of the command line on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console_windows.h"
#include "processes.h"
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

TEST(Win32Console, ProgramGetsItsUmlautArgumentsAsUtf8) {
  // The probe is built next to this program.
  const std::string out =
      test::RunAndRead(L"\"" + test::Beside(L"win32_args_probe.exe") +
                       L"\" move \"C:\\Fundst\u00FCcke \u00C4\u00D6\u00DC\" Z:\\Gr\u00F6\u00DFe\\")
          .text;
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

TEST(Win32Console, WindowsHelpSwitchAsksForTheHelp) {
  const struct {
    Args in, out;
  } cases[] = {
      {{"orvik-cli.exe", "/?"}, {"orvik-cli.exe", "--help"}},
      {{"orvik-cli.exe", "copy", "/?"}, {"orvik-cli.exe", "copy", "--help"}},
      {{"orvik-cli.exe", "copy", "D:\\FOUND.000", "C:\\out"}, {"orvik-cli.exe", "copy", "D:\\FOUND.000", "C:\\out"}},
      {{"orvik-cli.exe", "/?x", "-?", "?"}, {"orvik-cli.exe", "/?x", "-?", "?"}},
      {{"/?"}, {"/?"}},  // the program's own name is no switch
  };
  for (const auto& c : cases) EXPECT_EQ(WithWindowsHelp(c.in), c.out);
}

// A console of a program of our own, started as Explorer starts one, for
// the tests that need a real console.
class Win32RealConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // The probe waits under its prompt: its console is ours to write on.
    std::string why;
    holder_ = test::Waiting(L"\"" + test::Beside(L"win32_args_probe.exe") + L"\"", L"press a key", why);
    if (!holder_) GTEST_SKIP() << "no console: " << why;
  }
  // What the console shows on its top row after `pieces` were written there
  // one after the other, each by its own call.
  std::wstring TopRowAfter(const std::vector<std::string>& pieces) {
    const HANDLE out = holder_->output();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out, &info);
    DWORD done = 0;
    FillConsoleOutputCharacterW(out, L' ', info.dwSize.X, COORD{0, 0}, &done);
    SetConsoleCursorPosition(out, COORD{0, 0});
    {
      Utf8Output output(out);
      EXPECT_TRUE(output.to_console());
      for (const std::string& piece : pieces) output.Write(piece);
    }
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    ReadConsoleOutputCharacterW(out, row.data(), info.dwSize.X, COORD{0, 0}, &done);
    return row.substr(0, row.find_last_not_of(L' ') + 1);
  }
  std::unique_ptr<test::ChildConsole> holder_;
};

TEST_F(Win32RealConsole, EachHandleGetsWhatItCanShow) {
  SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &plain, 0));
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring file_path = std::wstring(folder) + L"orvik-sink-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE file = CreateFileW(file_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  const struct {
    const char* what;
    HANDLE handle;
    Sink sink;
  } cases[] = {
      {"console", holder_->output(), Sink::kConsole},
      {"pipe", write_end, Sink::kBytes},
      {"file", file, Sink::kBytes},
      {"NUL, a character device but no console", nul, Sink::kBytes},
      {"no handle", nullptr, Sink::kBytes},
      {"an invalid handle", INVALID_HANDLE_VALUE, Sink::kBytes},
  };
  for (const auto& c : cases) EXPECT_EQ(SinkOf(c.handle), c.sink) << c.what;
  for (HANDLE h : {read_end, write_end, file, nul}) CloseHandle(h);
}

// Text cut into two writes at every byte: the console shows it whole, and a
// pipe gets the very bytes, as a file would.
TEST_F(Win32RealConsole, CharactersCutBetweenWritesArriveWhole) {
  const std::string text = "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\x81.CHK";  // 2-, 3- and 4-byte ones
  const std::wstring shown = L"Gr\u00F6\u00DFe \u20AC \U0001F4C1.CHK";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const std::vector<std::string> pieces = {text.substr(0, cut), text.substr(cut) + "\n"};
    EXPECT_EQ(TopRowAfter(pieces), shown) << "cut after byte " << cut;

    SECURITY_ATTRIBUTES plain{sizeof plain, nullptr, FALSE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &plain, 0));
    {
      Utf8Output pipe(write_end);
      EXPECT_FALSE(pipe.to_console());
      for (const std::string& piece : pieces) pipe.Write(piece);
    }
    CloseHandle(write_end);
    std::string bytes(256, '\0');
    DWORD got = 0;
    ReadFile(read_end, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(read_end);
    EXPECT_EQ(bytes.substr(0, got), text + "\n") << "cut after byte " << cut;
  }
}

// Bytes that are no UTF-8 never hold back what follows, and a character
// whose rest never comes shows as one replacement character at the end.
TEST_F(Win32RealConsole, BytesThatAreNoUtf8ShowAsReplacementCharacters) {
  const struct {
    std::vector<std::string> pieces;
    std::wstring shown;
  } cases[] = {
      {{"A\xFF", "B\n"}, L"A\uFFFDB"},
      {{"A\xC3", "B\n"}, L"A\uFFFDB"},     // a lead byte whose rest is missing
      {{"A\x9F", "B\n"}, L"A\uFFFDB"},     // a continuation byte alone
      {{"A", "\xE2\x82"}, L"A\uFFFD"},    // cut short by the end of the output
  };
  for (const auto& c : cases) EXPECT_EQ(TopRowAfter(c.pieces), c.shown) << c.pieces[0];
}

}  // namespace
}  // namespace orvik::cli
