#pragma once
// The main window: the controls a recovery run reads and writes, the menu and
// the two language flags. The run itself is the engine's; this window only
// hands it a view of its controls (RunView) and relabels itself.

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

#include "run.h"

class QProgressBar;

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

  // The engine's operations, reachable under the window's names.
  static std::string GetLangText(int entry);
  static std::string BufToHex(const void* buf, std::int64_t count);
  static std::string StrToHex(std::string_view text);
  std::int32_t ProcessChkFile(const std::string& name);

  // RunView
  std::string SourceFolder() override;
  std::string OutputFolder() override;
  int Mode() override;
  void ClearLog() override;
  void AppendLog(const std::string& line) override;
  void SetStatus(const std::string& text) override;
  void SetFileMinimum(int value) override;
  void SetFileMaximum(int value) override;
  void SetFilePosition(int value) override;
  int FilePosition() override;
  void SetScanRange(int minimum, int maximum) override;
  void SetScanPosition(int value) override;
  void SetScanVisible(bool visible) override;
  void ProcessEvents() override;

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
  struct Range {
    int minimum = 0;
    int maximum = 100;
    int position = 0;
  };
  void ShowRange(QProgressBar* bar, const Range& range);
  void FlushLog();
  // Hands what the run asked for since the last pass to the widgets.
  void ShowPending();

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
  // The logical state of both bars, which QProgressBar cannot hold as is: it
  // ignores positions outside its range, and shows a busy animation for 0..0.
  Range files_;
  Range scan_;
  // During a run, the bars, the status line and the scan bar's visibility
  // reach the widgets only when the window gets to process events, and only
  // when they changed: nothing can show them earlier, and QProgressBar
  // repaints at once on a value change, so thousands of files or blocks a
  // second would otherwise spend the run painting. Outside a run every
  // change shows at once.
  bool scan_visible_ = true;
  std::string status_;
  bool status_changed_ = false;
  // Log lines of a run not yet handed to Memo1.
  QStringList pending_log_;
  EngineText source_;
  EngineText output_;
  bool running_ = false;
  QElapsedTimer since_events_;
  QElapsedTimer since_shown_;
};

// The one main window; start-up creates it.
extern TfrmMain* frmMain;
