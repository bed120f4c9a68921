// Drives orvik.exe from outside, as a user would, through window messages to
// its controls: types the folders, picks an option, clicks flags and Go, and
// prints the log as the window shows it.
//
//   drive_orvik run ORVIK.EXE SOURCE OUTPUT copy|move [en]
//       prints Memo1's lines after the run, closes the program, and exits
//       with the program's exit status
//   drive_orvik enter ORVIK.EXE SOURCE OUTPUT
//       as run ... copy, but presses Enter in the source field instead of
//       clicking Go
//   drive_orvik start ORVIK.EXE ARGUMENT
//       starts the program with ARGUMENT, as Windows does for a folder
//       dropped onto it, prints the source field's text and closes it
//   drive_orvik more ORVIK.EXE SOURCE OUTPUT
//       turns on Options/Recognise more file types, prints the log of a
//       copy run, closes the program; starts it again and prints whether
//       the item is still checked ("checked"/"unchecked"), then turns it
//       off again
//   drive_orvik shots ORVIK.EXE [SOURCE OUTPUT]
//       shows main-de, main-en, about-en, about-de, the English flag's
//       tooltip, the folder picker of the source field and main-maximised
//       (after a Copy run over the folders, if given); before each it
//       prints "shot NAME" and
//       waits for a line on stdin, so that a script can take the picture
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "names.h"
#include "preferences.h"
#include "registry.h"
#include "text.h"

namespace {

using namespace orvik::win;

struct Program {
  PROCESS_INFORMATION process{};
  HWND main = nullptr;
};

HWND FindTop(DWORD pid, const wchar_t* class_name) {
  struct Search {
    DWORD pid;
    const wchar_t* class_name;
    HWND found;
  } search{pid, class_name, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (owner != s->pid || std::wcscmp(name, s->class_name) != 0) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for the window, up to a minute (a fresh Wine session starts slowly).
HWND WaitForTop(DWORD pid, const wchar_t* class_name, bool visible) {
  for (int i = 0; i < 600; ++i) {
    HWND found = FindTop(pid, class_name);
    if (found && (!visible || IsWindowVisible(found))) return found;
    Sleep(100);
  }
  return nullptr;
}

bool Start(const std::wstring& exe, Program& program, const std::wstring& argument = {}) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring command = L"\"" + exe + L"\"";
  if (!argument.empty()) command += L" \"" + argument + L"\"";
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &program.process)) {
    std::fprintf(stderr, "drive_orvik: cannot start %ls (error %lu)\n", exe.c_str(), GetLastError());
    return false;
  }
  WaitForInputIdle(program.process.hProcess, 60000);
  program.main = WaitForTop(program.process.dwProcessId, L"OrvikMain", true);
  if (!program.main) std::fprintf(stderr, "drive_orvik: no main window\n");
  return program.main != nullptr;
}

HWND Control(HWND top, std::string_view name) {
  HWND found = FindDescendant(top, IdOf(kMainControls, name));
  if (!found) found = FindDescendant(top, IdOf(kInfoControls, name));
  if (!found) std::fprintf(stderr, "drive_orvik: no control %.*s\n", static_cast<int>(name.size()), name.data());
  return found;
}

// GetWindowText does not ask a window of another process; the message does.
std::wstring TextOf(HWND control) {
  const auto length = SendMessageW(control, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const auto got = SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

// The radio button of an option by its text.
HWND Option(HWND main, const std::wstring& text) {
  HWND group = Control(main, "RadioGroup1");
  for (int i = 0; i < 8; ++i) {
    HWND item = GetDlgItem(group, kFirstRadioItem + i);
    if (item && TextOf(item) == text) return item;
  }
  std::fprintf(stderr, "drive_orvik: no option %ls\n", text.c_str());
  return nullptr;
}

void Type(HWND field, const std::wstring& text) {
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Clicks are sent: each returns once the program has handled it, a click on
// Go once the whole run is over.
void Click(HWND control) { SendMessageW(control, BM_CLICK, 0, 0); }

// A menu command is posted: ?/Info... opens a modal window and would hold
// a sent message until it is closed.
void Menu(HWND main, int id) { PostMessageW(main, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

int Finish(Program& program) {
  PostMessageW(program.main, WM_CLOSE, 0, 0);
  DWORD code = 1;
  if (WaitForSingleObject(program.process.hProcess, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "drive_orvik: the program did not end\n");
    TerminateProcess(program.process.hProcess, 1);
  }
  GetExitCodeProcess(program.process.hProcess, &code);
  CloseHandle(program.process.hProcess);
  CloseHandle(program.process.hThread);
  return static_cast<int>(code);
}

void Fill(const Program& program, const std::wstring& source, const std::wstring& output,
          const std::wstring& action, bool english) {
  if (english) Click(Control(program.main, "SpeedButton2"));
  Type(Control(program.main, "DirectoryEdit1"), source);
  Type(Control(program.main, "DirectoryEdit2"), output);
  const bool copy = action == L"copy";
  Click(Option(program.main, english ? (copy ? L"Copy" : L"Move") : (copy ? L"Kopieren" : L"Verschieben")));
}

void RunOver(const Program& program, const std::wstring& source, const std::wstring& output,
             const std::wstring& action, bool english) {
  Fill(program, source, output, action, english);
  Click(Control(program.main, "Button2"));
}

// A key pressed and let go on a control, through the program's own queue and
// message loop, as the keyboard's are.
void Key(HWND control, WPARAM key) {
  const LPARAM scan = LPARAM{MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)} << 16;
  PostMessageW(control, WM_KEYDOWN, key, scan | 1);
  PostMessageW(control, WM_KEYUP, key, scan | 1 | (LPARAM{3} << 30));
}

bool MoreTypesChecked(const Program& program) {
  return GetMenuState(GetMenu(program.main), kWeitereDateitypenerkennen1, MF_BYCOMMAND) & MF_CHECKED;
}

// Waits until the log ends with the run's last line, up to a minute.
bool WaitForRunEnd(HWND main) {
  for (int i = 0; i < 600; ++i) {
    const std::wstring log = TextOf(Control(main, "Memo1"));
    if (log.ends_with(L"Ich hoffe, ich konnte dir helfen!")) return true;
    Sleep(100);
  }
  std::fprintf(stderr, "drive_orvik: the run did not end\n");
  return false;
}

void PrintLog(const Program& program) {
  const std::string log = Utf8(TextOf(Control(program.main, "Memo1")));
  std::string lines;
  for (char c : log)
    if (c != '\r') lines += c;
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::printf("\n");
}

void Shot(const char* name) {
  // Lets the program paint what it just changed before the picture.
  Sleep(500);
  std::printf("shot %s\n", name);
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  // The program as a user first meets it: an option that an earlier run by
  // hand in this prefix left on is off.
  RegistryPreferences().SetFlag(orvik::gui::kMoreFileTypes, false);
  Program program;
  if (mode == L"run" && (argc == 6 || argc == 7)) {
    if (!Start(argv[2], program)) return 2;
    RunOver(program, argv[3], argv[4], argv[5], argc == 7);
    PrintLog(program);
    return Finish(program);
  }
  if (mode == L"enter" && argc == 5) {
    if (!Start(argv[2], program)) return 2;
    Fill(program, argv[3], argv[4], L"copy", false);
    Key(FindDescendant(Control(program.main, "DirectoryEdit1"), kFieldEdit), VK_RETURN);
    WaitForRunEnd(program.main);
    PrintLog(program);
    return Finish(program);
  }
  if (mode == L"start" && argc == 4) {
    if (!Start(argv[2], program, argv[3])) return 2;
    const std::string source = Utf8(TextOf(Control(program.main, "DirectoryEdit1")));
    std::printf("%s\n", source.c_str());
    return Finish(program);
  }
  if (mode == L"more" && argc == 5) {
    if (!Start(argv[2], program)) return 2;
    SendMessageW(program.main, WM_COMMAND, MAKEWPARAM(kWeitereDateitypenerkennen1, 0), 0);
    RunOver(program, argv[3], argv[4], L"copy", false);
    PrintLog(program);
    if (Finish(program) != 0 || !Start(argv[2], program)) return 2;
    std::printf("%s\n", MoreTypesChecked(program) ? "checked" : "unchecked");
    SendMessageW(program.main, WM_COMMAND, MAKEWPARAM(kWeitereDateitypenerkennen1, 0), 0);
    return Finish(program);
  }
  if (mode == L"shots" && (argc == 3 || argc == 5)) {
    if (!Start(argv[2], program)) return 2;
    if (argc == 5) RunOver(program, argv[3], argv[4], L"copy", false);
    Shot("main-de");
    Click(Control(program.main, "SpeedButton2"));
    Shot("main-en");
    for (const char* name : {"about-en", "about-de"}) {
      Menu(program.main, kInfo2);
      HWND about = WaitForTop(program.process.dwProcessId, L"OrvikInfo", true);
      if (!about) return 2;
      Shot(name);
      Click(Control(about, "Button1"));
      Click(Control(program.main, "SpeedButton1"));
    }
    // The English flag's tooltip, under the pointer resting on the flag.
    RECT flag;
    GetWindowRect(Control(program.main, "SpeedButton2"), &flag);
    SetCursorPos((flag.left + flag.right) / 2, (flag.top + flag.bottom) / 2);
    Sleep(1500);
    Shot("tooltip");
    SetCursorPos(0, 0);
    // The system's folder picker, opened by the field's button.
    PostMessageW(FindDescendant(Control(program.main, "DirectoryEdit1"), kFieldButton), BM_CLICK, 0, 0);
    if (HWND picker = WaitForTop(program.process.dwProcessId, L"#32770", true)) {
      Shot("picker");
      PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
      Sleep(500);
    }
    // Maximised: the status bar and its size grip reach the right edge.
    ShowWindow(program.main, SW_MAXIMIZE);
    Shot("main-maximised");
    ShowWindow(program.main, SW_RESTORE);
    return Finish(program);
  }
  std::fprintf(stderr, "usage: drive_orvik run ORVIK.EXE SOURCE OUTPUT copy|move [en]\n"
                       "       drive_orvik enter ORVIK.EXE SOURCE OUTPUT\n"
                       "       drive_orvik start ORVIK.EXE ARGUMENT\n"
                       "       drive_orvik more ORVIK.EXE SOURCE OUTPUT\n"
                       "       drive_orvik shots ORVIK.EXE [SOURCE OUTPUT]\n");
  return 2;
}
