#pragma once
// The main window: the controls a recovery run reads and writes, the menu and
// the two language flags, as Qt widgets. What the window does is the shared
// MainForm's; this class builds the layout and implements the calls MainForm
// makes on its controls.

#include <QMainWindow>
#include <QString>
#include <memory>

#include "main_form.h"
#include "preferences.h"

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QMainWindow, public orvik::gui::MainForm {
  Q_OBJECT

 public:
  // The options are remembered in `preferences`, by default the user's
  // settings (SettingsPreferences).
  explicit TfrmMain(QWidget* parent = nullptr, std::unique_ptr<orvik::gui::Preferences> preferences = nullptr);
  ~TfrmMain() override;

  // "Orvik v2.0.1 - " and the author credit: the caption of this window and
  // the application's title.
  static QString ProgramTitle();

 public slots:
  void Info2Click();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

  // MainForm
  void SetWords(const orvik::gui::MainWords& words, int option) override;
  void SetGoText(std::string_view text) override;
  orvik::gui::Inputs ReadInputs() const override;
  void SetSourceFolder(const std::filesystem::path& folder) override;
  void SetMoreTypesItem(bool checked, bool available) override;
  void CloseWindow() override;

 private:
  Ui::TfrmMain* ui;
};

// The one main window; start-up creates it.
extern TfrmMain* frmMain;
