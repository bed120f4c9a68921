#pragma once
// The main window: the controls a recovery run reads and writes, the menu and
// the two language flags. The run itself is the engine's; this window only
// hands it a view of its controls (RunView) and relabels itself.

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include "run.h"
#include "texts.h"

class RunDisplay;

namespace Ui {
class TfrmMain;
}

class TfrmMain : public QMainWindow, public orvik::RunView {
  Q_OBJECT

 public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // "Orvik v2.0.1 - " and the author credit: the caption of this window and
  // the application's title.
  static QString ProgramTitle();

  // Relabels menu, folder labels, copy/move options and Go for the current
  // Language. Rebuilding the options leaves neither selected.
  void ApplyLanguage();

  // What the run has reported, as the bars show it.
  const orvik::FileProgress& Files() const;
  const orvik::ScanProgress& Scan() const;

  // RunView
  orvik::RunSettings Settings() override;
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void ShowStatus(const std::string& text) override;
  void ShowFiles(const orvik::FileProgress& progress) override;
  void ShowScan(const orvik::ScanProgress& progress) override;
  void HandleInput() override;

 public slots:
  void Button2Click();
  void FormCreate();
  void Info2Click();
  void Beenden2Click();
  void SpeedButton1Click();
  void SpeedButton2Click();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The words of `language` on menu, labels, options and Go, with `info`
  // on the About item (it reads "Info..." until the first switch).
  void ShowWords(int language, orvik::Text info);

  // A folder field's text as the engine takes it. The run reads the field
  // for every file; the text is converted again only when it has changed.
  class EngineText {
   public:
    const std::string& Of(const QString& text);

   private:
    QString text_;
    std::string engine_;
  };

  Ui::TfrmMain* ui;
  std::unique_ptr<RunDisplay> display_;
  EngineText source_;
  EngineText output_;
};

// The one main window; start-up creates it.
extern TfrmMain* frmMain;
