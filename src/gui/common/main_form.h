// The main window as both toolkits share it: the start-up state, the
// language switch and its words, the flag handlers, Go (Stop during a run),
// Exit, the remembered option of a second opinion, and the run's view of the
// window. The toolkit's TfrmMain derives from
// MainForm, builds its controls, implements the few calls below that touch
// them, and routes its controls' events to the handlers here, which keep the
// designer's names.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "files.h"
#include "preferences.h"
#include "run.h"
#include "run_display.h"
#include "second_opinion.h"
#include "texts.h"

namespace orvik::gui {

// The copy/move option group's index as the run takes it: 0 copy, 1 move,
// anything else (no option selected) neither.
inline Mode ModeOfIndex(int index) {
  return index == 0 ? Mode::Copy : index == 1 ? Mode::Move : Mode::Neither;
}

// The smallest main window still shows the whole panel, both bars, the
// status line and this many lines of the log.
inline constexpr int kLogLinesAtLeast = 3;

// The words ApplyLanguage puts on the window, in the order it sets them; Go's
// caption is set on its own (SetGoText). Then the Options menu and its one
// item, and the names (tooltips, and what screen readers say) of the
// buttons that show only a picture: the flags and both folder buttons. A
// folder field's picker takes the field's label as its title.
struct MainWords {
  std::string_view file, help, exit, info, source_label, output_label, copy, move;
  std::string_view options, more_types;
  std::string_view german_flag, english_flag, choose_folder;
};

// What the window's inputs hold: the two folder fields' texts, as the
// engine takes them, and the copy/move option group's index.
struct Inputs {
  std::string source, output;
  int option = -1;
};

class MainForm : public RunWindow {
 public:
  // The window remembers its options in `preferences`; runs work on `files`,
  // the program's are the system's.
  explicit MainForm(std::unique_ptr<Preferences> preferences, FileServices& files = DefaultFiles());
  ~MainForm() override;
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  // Handlers.
  void FormCreate();
  void SpeedButton1Click();  // German flag
  void SpeedButton2Click();  // English flag
  void Button2Click();       // Go, or Stop during a run
  void Beenden2Click();      // File/Exit, and the close box
  // Options/Recognise more file types: turns the second opinion on or off
  // for the runs that start from now on, and remembers it.
  void WeitereDateitypenerkennen1Click();

  // Relabels menu, folder labels, copy/move options and Go for the current
  // Language. The copy/move choice stays as the user left it.
  void ApplyLanguage();

  // Start-up with an argument (on Windows also a folder dropped onto the
  // program or its shortcut): the source field names its folder.
  void OpenWith(const std::filesystem::path& argument);

  bool Running() const { return display_ && display_->Running(); }
  // Whether the next run asks libmagic too (the menu item's check).
  bool MoreFileTypes() const { return more_types_; }
  // What the run has reported, as the bars show it.
  const FileProgress& Files() const { return display_->Files(); }
  const ScanProgress& Scan() const { return display_->Scan(); }

  // RunWindow: the fields and the option as they are now (the run asks as
  // it starts), whether Stop or Exit was pressed during the run; the rest
  // goes through the display, in batches during a run.
  RunSettings Settings() override;
  bool StopRequested() override { return stop_requested_; }
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowFiles(const FileProgress& progress) override;
  void ShowScan(const ScanProgress& progress) override;
  void ShowCopy(const ByteProgress& progress, Mode mode) override;
  void HandleInput() override;

 protected:
  // Once the controls exist: the display of runs over them, then the state
  // of the layout (the German words with "Info...", Move chosen), then
  // FormCreate.
  void Created(std::unique_ptr<RunDisplay> display);
  // The window is being closed, by File/Exit or the close box: a run in
  // progress stops after its current file, and the window closes again once
  // the run has returned.
  void Closing();

  // The toolkit's controls. SetWords replaces the options too, which drops
  // their selection: `option` is the one selected afterwards (-1 none).
  virtual void SetWords(const MainWords& words, int option) = 0;
  virtual void SetGoText(std::string_view text) = 0;
  virtual Inputs ReadInputs() const = 0;
  virtual void SetSourceFolder(const std::filesystem::path& folder) = 0;
  // The check of Options/Recognise more file types; a build without
  // libmagic shows the item greyed out.
  virtual void SetMoreTypesItem(bool checked, bool available) = 0;
  // Closes the window, which ends the program once control is back in the
  // event loop. During a run the window only leaves the screen, since the
  // run still writes to its controls; CloseWindow is called again once the
  // run has returned.
  virtual void CloseWindow() = 0;

 private:
  void ShowWords(int language, Text info, int option);
  // libmagic for a run that asks it, loaded once for the life of the
  // window; null, with a failure line in the log, when it cannot be.
  SecondOpinion* LoadedMagic();

  std::unique_ptr<Preferences> preferences_;
  FileServices& files_;
  std::unique_ptr<RunDisplay> display_;
  bool stop_requested_ = false;
  bool close_after_run_ = false;
  bool more_types_ = false;
  std::unique_ptr<SecondOpinion> magic_;
};

}  // namespace orvik::gui
