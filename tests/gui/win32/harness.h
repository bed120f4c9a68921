#pragma once
// What the window tests share: controls found by designer name, clicks and
// menu commands as window messages, work scheduled inside a message loop,
// a folder of fragments with a known outcome, and a main window that lets a
// test act from inside a run.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frminfo.h"
#include "frmmain.h"
#include "names.h"
#include "text.h"

namespace orvik::win::test {

namespace fs = std::filesystem;

// A control of the main window (or of the About window) by designer name.
HWND MainControl(const TfrmMain& window, std::string_view name);
HWND InfoControl(const TfrmInfo& window, std::string_view name);

// A control's text as UTF-8.
std::string TextOf(HWND hwnd);
// Memo1's lines.
std::vector<std::string> LogLines(const TfrmMain& window);
// The status line.
std::string Status(const TfrmMain& window);
// A menu's or menu item's text.
std::string MenuText(const TfrmMain& window, UINT item, bool by_position);
// Position and size of a control within its parent's client area.
RECT Geometry(HWND control);
// 96-DPI pixels at the window's DPI.
int S(HWND window, int pixels);
RECT S(HWND window, RECT rect);

void Click(HWND control);
// What the program's loop does with a key pressed on `target` (the focus)
// while the keys `held` (VK_SHIFT, VK_CONTROL) are down; `flags` go into
// the message's lParam (1 << 30 for a held key's repeat).
void PressKey(HWND target, WPARAM key, const std::vector<BYTE>& held = {}, LPARAM flags = 0);
// The text of the tooltip a control shows; empty when it has none.
std::string TooltipOf(HWND control);
// The name screen readers say for a control (its MSAA name).
std::string AccessibleName(HWND control);
// Drops files and folders on a window as Explorer does (WM_DROPFILES).
void DropFiles(HWND target, const std::vector<fs::path>& items);
void MenuCommand(HWND window, int id);
// Sends WM_SETTEXT with UTF-8 text converted.
void SetText(HWND control, std::string_view utf8);
void SetFolders(const TfrmMain& window, const fs::path& source, const fs::path& output);

// The radio button of the option with this text; null when there is none.
HWND Option(TfrmMain& window, std::string_view text);
// The texts of the checked options.
std::vector<std::string> CheckedOptions(TfrmMain& window);

// Runs `work` from a posted message, inside whatever message loop next
// handles messages (a modal window's, a run's input handling, the program's).
void Later(std::function<void()> work);

// The shared fragments (tests/support/window_fragments.h) in a source
// folder, beside an empty output folder.
class Fragments {
 public:
  Fragments();
  ~Fragments();
  const fs::path& Source() const { return source_; }
  const fs::path& Output() const { return output_; }
  std::vector<std::string> SourceNames() const { return Names(source_); }
  std::vector<std::string> OutputNames() const { return Names(output_); }
  static std::vector<std::string> Names(const fs::path& folder);
  static void Write(const fs::path& file, std::string_view bytes);

 private:
  fs::path root_;
  fs::path source_;
  fs::path output_;
};

// The main window as the tests open it: its options in memory, off at first.
// The registry's are left out of it, since orvik.exe run by hand in the
// tests' prefix (scripts/wine-run-gui) writes them.
class TestMain : public TfrmMain {
 public:
  TestMain() : TfrmMain(orvik::DefaultFiles(), std::make_unique<orvik::gui::MemoryPreferences>()) {}
};

// The main window with a hook into every input-handling point of a run,
// called whether or not the throttle lets the handling through.
class ProbeMain : public TestMain {
 public:
  std::function<void()> during_run;
  void HandleInput() override {
    if (during_run) during_run();
    TestMain::HandleInput();
  }
};

// Runs `action` once, at the first input-handling point of a run after its
// `file`-th file (in name order).
void OnceAfterFile(ProbeMain& window, int file, std::function<void()> action);

// The log of a full German run over Fragments in move mode, and of one
// stopped after its first file.
extern const std::vector<std::string> kGermanRun;
extern const std::vector<std::string> kGermanRunStoppedAfterA;
extern const std::vector<std::string> kAllMoved;

}  // namespace orvik::win::test
