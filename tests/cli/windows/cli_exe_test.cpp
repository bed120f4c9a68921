// orvik-cli.exe as a Windows user meets it: "/?", a console of its own when
// started from Explorer, a console it shares with cmd.exe, the resources
// it carries beside orvik.exe, and what a move says of a read-only fragment.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "processes.h"
#include "scratch.h"
#include "unicode.h"
#include "version.h"

namespace orvik::cli {
namespace {

using test::Beside;
using test::ChildConsole;
using test::RunAndRead;

std::wstring Quoted(std::wstring_view text) { return L"\"" + std::wstring(text) + L"\""; }

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  EXPECT_EQ(Utf8ToWide(utf8, wide), 0) << utf8;
  return wide;
}

// orvik-cli.exe, in English where no --lang says otherwise: the language of
// a program given nothing to do is the locale's.
std::wstring Cli() {
  SetEnvironmentVariableW(L"LC_ALL", L"en_GB.UTF-8");
  return Quoted(Beside(Wide(ORVIK_CLI_EXE)));
}

// A JPEG fragment's first bytes.
const std::string kJpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);

TEST(OrvikCliExe, WindowsHelpSwitchGivesTheHelp) {
  const struct {
    const wchar_t* asked;
    const wchar_t* same_as;
  } cases[] = {
      {L"/?", L"--help"},
      {L"copy /?", L"copy --help"},
      {L"identify /?", L"identify -h"},
  };
  for (const auto& c : cases) {
    const test::Output help = RunAndRead(Cli() + L" " + c.asked);
    const test::Output expected = RunAndRead(Cli() + L" " + c.same_as);
    EXPECT_EQ(help.exit_code, 0u) << help.text;
    EXPECT_NE(help.text.find("Usage: orvik-cli"), std::string::npos) << help.text;
    EXPECT_EQ(help.text, expected.text);
  }
}

// Explorer starts a console program in a console of its own, which closes
// as soon as the program ends: what it wrote stays readable until a key is
// pressed, and a program given nothing to do says what it is.
TEST(OrvikCliExe, InAConsoleOfItsOwnItWaitsForAKey) {
  test::TempDir fragments;
  const std::string folder = fragments / "Fundst\xC3\xBC" "cke";
  ASSERT_TRUE(test::MakeFolder(folder));
  test::WriteFile(folder + "/Gr\xC3\xB6\xC3\x9F" "e.CHK", kJpeg);
  const struct {
    const char* what;
    std::wstring arguments;
    std::vector<std::wstring> shown;
  } cases[] = {
      {"double-clicked", L"", {L"Usage: orvik-cli [OPTIONS] SUBCOMMAND", L"Press a key to close ..."}},
      {"a folder dropped on it, with a language",
       L"identify --lang de " + Quoted(Wide(folder)),
       {L" --> Gr\u00F6\u00DFe.CHK als .jpg identifiziert", L"Zum Schlie\u00DFen eine Taste dr\u00FCcken ..."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    const auto waiting = test::Waiting(Cli() + L" " + c.arguments, c.shown.back(), why);
    ASSERT_TRUE(waiting) << why;
    const ChildConsole& console = *waiting;
    for (const std::wstring& text : c.shown)
      EXPECT_NE(console.Screen().find(text), std::wstring::npos)
          << WideToUtf8(text) << "\nnot on the screen:\n" << WideToUtf8(console.Screen());
    EXPECT_EQ(WaitForSingleObject(console.process(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "it did not wait";
    ASSERT_TRUE(console.PressKey(L'X'));
    ASSERT_EQ(WaitForSingleObject(console.process(), 120000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exit_code = ~0u;
    GetExitCodeProcess(console.process(), &exit_code);
    EXPECT_EQ(exit_code, 0u);
    EXPECT_EQ(console.PendingInput(), 0u) << "the key was left unread";
  }
}

// Started from cmd.exe, it shares the user's console: it writes every name
// as the console shows characters, in whatever code page the console is set
// to, leaves that code page alone, and ends without waiting.
TEST(OrvikCliExe, InASharedConsoleNamesShowAndTheConsoleStaysAsItWas) {
  test::TempDir fragments;
  const std::string names[] = {"Gr\xC3\xB6\xC3\x9F" "e.CHK", "\xC5\x81\xC3\xB3" "d\xC5\xBA.CHK", "Z\xC3\xBCrich.chk"};
  for (const std::string& name : names) test::WriteFile(fragments / name, kJpeg);
  // The console of a program that waits for a key, as cmd.exe waits for a
  // command (the probe of the console helpers' tests).
  std::string why;
  const auto waiting = test::Waiting(Quoted(Beside(L"win32_args_probe.exe")), L"press a key", why);
  ASSERT_TRUE(waiting) << why;
  const ChildConsole& console = *waiting;
  // A German user's console: code page 850, which has no "\u0141".
  ASSERT_TRUE(SetConsoleOutputCP(850));

  const test::Output run = console.RunHere(Cli() + L" identify --lang en " + Quoted(Wide(fragments.path())));
  EXPECT_EQ(run.exit_code, 0u) << run.text;
  for (const wchar_t* shown : {L" --> Gr\u00F6\u00DFe.CHK identified as .jpg",
                               L" --> \u0141\u00F3d\u017A.CHK identified as .jpg",
                               L" --> Z\u00FCrich.chk identified as .jpg"})
    EXPECT_NE(console.Screen().find(shown), std::wstring::npos)
        << WideToUtf8(shown) << "\nnot on the screen:\n" << WideToUtf8(console.Screen());
  EXPECT_EQ(GetConsoleOutputCP(), 850u);
}

// Every program of the zip carries the version, the icon and the manifest,
// from one template: the UTF-8 code page, so narrow calls and the C
// runtime take every name, and paths past 260 characters.
TEST(OrvikCliExe, ProgramsCarryVersionIconAndManifest) {
  const std::string programs[] = {ORVIK_CLI_EXE, ORVIK_GUI_EXE};
  std::string icons[2];
  for (int i = 0; i < 2; ++i) {
    const std::wstring path = Beside(Wide(programs[i]));
    const std::string name = programs[i].substr(programs[i].find_last_of('/') + 1);
    SCOPED_TRACE(name);
    const HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    const auto resource = [module](const wchar_t* id, const wchar_t* type) {
      const HRSRC found = FindResourceW(module, id, type);
      if (!found) return std::string();
      const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
      return std::string(data, SizeofResource(module, found));
    };
    const std::string manifest = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    for (const char* setting :
         {"<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>",
          "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
          "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
      EXPECT_NE(manifest.find(setting), std::string::npos) << setting << "\nnot in:\n" << manifest;
    icons[i] = resource(L"MAINICON", RT_GROUP_ICON);
    EXPECT_FALSE(icons[i].empty()) << "no icon";
    FreeLibrary(module);

    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), &ignored));
    ASSERT_FALSE(info.empty()) << "no version";
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    const auto value = [&info](const wchar_t* key) {
      wchar_t* text = nullptr;
      UINT length = 0;
      const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
      return VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) && text
                 ? WideToUtf8(text)
                 : std::string("<none>");
    };
    EXPECT_EQ(value(L"OriginalFilename"), name);
    EXPECT_EQ(value(L"ProductVersion"), ORVIK_VERSION);
    EXPECT_EQ(value(L"ProductName"), "Orvik");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
                  "." + std::to_string(HIWORD(fixed->dwFileVersionLS)),
              ORVIK_VERSION);
  }
  EXPECT_EQ(icons[0], icons[1]) << "the programs show different icons";
}

// A move to another drive of a fragment Windows marks read-only cannot
// remove it: the line and the JSON say why, the fragment stays as it was,
// and nothing of it is left in the output folder. The other fragments go,
// and none of them arrives hidden.
TEST(OrvikCliExe, MoveSaysWhyAReadOnlyFragmentStays) {
  std::string why;
  const std::string second = test::SecondVolume(why);
  if (second.empty()) GTEST_SKIP() << why;
  const struct {
    const char* options;
    const char* said;
  } cases[] = {
      {"--lang en",
       " !! Move failed: READONLY.CHK (the fragment is read-only and cannot be deleted; it stays where it "
       "is, with no copy in the output folder)"},
      {"--lang de --json", "\"action\":\"none\",\"error\":\"das Fragment ist schreibgesch\xC3\xBCtzt"},
      {"--json", "\"code\":\"fragment-read-only\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    test::TempDir src(second), out;
    test::WriteFile(src / "READONLY.CHK", kJpeg);
    test::WriteFile(src / "HIDDEN.CHK", kJpeg);
    ASSERT_TRUE(SetFileAttributesW(test::detail::Native(src / "READONLY.CHK").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW(test::detail::Native(src / "HIDDEN.CHK").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));

    const test::Output run = RunAndRead(Cli() + L" move " + Wide(c.options) + L" " + Quoted(Wide(src.path())) +
                                        L" " + Quoted(Wide(out.path())));
    EXPECT_EQ(run.exit_code, 1u) << run.text;
    EXPECT_NE(run.text.find(c.said), std::string::npos) << run.text;
    EXPECT_EQ(test::ReadFile(src / "READONLY.CHK"), kJpeg);
    EXPECT_EQ(GetFileAttributesW(test::detail::Native(src / "READONLY.CHK").c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(test::Entries(out.path()), std::vector<std::string>{"HIDDEN.CHK.jpg"});
    EXPECT_EQ(GetFileAttributesW(test::detail::Native(out / "HIDDEN.CHK.jpg").c_str()) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              0u);
  }
}

}  // namespace
}  // namespace orvik::cli
