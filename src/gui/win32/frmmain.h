// The main window: the controls a recovery run reads and writes, the menu and
// the two language flags. The run itself is the engine's; this window only
// hands it a view of its controls (RunView) and relabels itself.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "controls.h"
#include "files.h"
#include "rundisplay.h"
#include "run.h"
#include "texts.h"
#include "window.h"

namespace orvik::win {

class TfrmMain : public Window, public orvik::RunView {
 public:
  // The run works on `files`; the program's are the system's.
  explicit TfrmMain(orvik::FileServices& files = orvik::DefaultFiles());
  ~TfrmMain() override;

  // Builds the window, hidden, and calls FormCreate.
  bool Create();
  // Shows the window at the centre of its screen.
  void Show();

  // "Orvik v2.0.1 - " and the author credit: this window's caption, the
  // text the taskbar shows for the program.
  static std::wstring ProgramTitle();

  // Relabels menu, folder labels, copy/move options and Go for the current
  // Language. Rebuilding the options leaves neither selected.
  void ApplyLanguage();

  // Handlers.
  void Button2Click();
  void FormCreate();
  void Info2Click();
  void Beenden2Click();
  void SpeedButton1Click();
  void SpeedButton2Click();

  // What the run has reported, as the bars show it.
  const orvik::FileProgress& Files() const { return display_->Files(); }
  const orvik::ScanProgress& Scan() const { return display_->Scan(); }
  bool Running() const { return display_ && display_->Running(); }
  RadioGroup& RadioGroup1() { return radio_group_; }

  // RunView
  orvik::RunSettings Settings() override;
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowFiles(const orvik::FileProgress& progress) override;
  void ShowScan(const orvik::ScanProgress& progress) override;
  void HandleInput() override;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void BuildMenu();
  // The words of `language` on menu, labels, options and Go, with `info`
  // on the About item (it reads "Info..." until the first switch).
  void ShowWords(int language, orvik::Text info);
  void SizeForClient();
  void SetMenuText(HMENU menu, UINT item, bool by_position, const std::wstring& text);
  void ApplyDpi(UINT dpi);
  void PlacePanelControls();
  void Layout();
  void FitLabels();
  int S(int pixels) const { return Scale(pixels, dpi_); }

  orvik::FileServices& files_;
  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HMENU menu_ = nullptr;
  Panel panel_;
  RadioGroup radio_group_;
  DirectoryEdit directory_edit1_;
  DirectoryEdit directory_edit2_;
  Label source_label_;
  Label output_label_;
  SpeedButton german_flag_;
  SpeedButton english_flag_;
  HWND button2_ = nullptr;
  HWND progress_bar1_ = nullptr;
  HWND progress_bar2_ = nullptr;
  HWND memo1_ = nullptr;
  HWND status_bar1_ = nullptr;
  HWND focus_ = nullptr;  // the control that had the focus when the window was left
  std::unique_ptr<RunDisplay> display_;
  bool exit_pending_ = false;
};

// The one main window; start-up creates it.
extern TfrmMain* frmMain;

}  // namespace orvik::win
