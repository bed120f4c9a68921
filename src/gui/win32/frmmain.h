// The main window: the controls a recovery run reads and writes, the menu and
// the two language flags, as native controls. What the window does is the
// shared MainForm's; this class builds and lays out the controls and
// implements the calls MainForm makes on them.
#pragma once

#include <windows.h>

#include <string>

#include "controls.h"
#include "files.h"
#include "main_form.h"
#include "preferences.h"
#include "window.h"

namespace orvik::win {

class TfrmMain : public Window, public orvik::gui::MainForm {
 public:
  // The run works on `files`, the program's are the system's; the options
  // are remembered in `preferences`, by default in the registry
  // (RegistryPreferences).
  explicit TfrmMain(orvik::FileServices& files = orvik::DefaultFiles(),
                    std::unique_ptr<orvik::gui::Preferences> preferences = nullptr);
  ~TfrmMain() override;

  // Builds the window, hidden, and calls FormCreate.
  bool Create();
  // Shows the window at the centre of its screen.
  void Show();

  // "Orvik v2.0.1 - " and the author credit: this window's caption, the
  // text the taskbar shows for the program.
  static std::wstring ProgramTitle();

  void Info2Click();

  RadioGroup& RadioGroup1() { return radio_group_; }

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

  // MainForm
  void SetWords(const orvik::gui::MainWords& words, int option) override;
  void SetGoText(std::string_view text) override;
  orvik::gui::Inputs ReadInputs() const override;
  void SetSourceFolder(const std::filesystem::path& folder) override;
  void SetMoreTypesItem(bool checked, bool available) override;
  void CloseWindow() override;

 private:
  void BuildMenu();
  void SizeForClient();
  // The smallest outer size the window takes.
  SIZE MinimumSize() const;
  void SetMenuText(HMENU menu, UINT item, bool by_position, std::string_view text);
  void ApplyDpi(UINT dpi);
  void PlacePanelControls();
  void Layout();
  void FitLabels();
  int S(int pixels) const { return Scale(pixels, dpi_); }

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
};

// The one main window; start-up creates it.
extern TfrmMain* frmMain;

}  // namespace orvik::win
