#include "frmmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <algorithm>
#include <limits>

#include "catalogue.h"
#include "credits.h"
#include "files.h"
#include "frminfo.h"
#include "hex.h"
#include "ui_frmmain.h"

TfrmMain* frmMain = nullptr;

namespace {

// Texts of ApplyLanguage, German then English, in the order it sets them.
struct Captions {
  const char* datei;
  const char* n2;
  const char* beenden;
  const char* info;
  const char* ordner;
  const char* ausgabe;
  const char* kopieren;
  const char* verschieben;
  const char* los;
};

constexpr Captions kCaptions[2] = {
    {"Datei", "?", "Beenden", "Info", "Wo liegen die CHK Dateien",
     "Wohin sollen die Ausgabedateien", "Kopieren", "Verschieben", "Los"},
    {"File", "?", "Exit", "Info", "Directory of CHK-Files", "Output Directory", "Copy", "Move",
     "Go"},
};

// Pending events are handled at most this often during a run. A folder of
// 100,000 small files then spends its time on files, not on repainting, and
// the window still answers well within a frame.
constexpr qint64 kEventsIntervalNs = 5'000'000;
// What the run wrote reaches the widgets at most 25 times a second: the log
// scrolls and the bars move smoothly, a faster log could not be read, and
// each hand-over lays out and paints the log anew. Input is still handled
// every 5 ms, and whatever it changes is painted in the same pass.
constexpr qint64 kShowIntervalNs = 40'000'000;

// The engine's texts are 8-bit: names as the file system lists them, joined
// with catalogue words. Both are decoded as the file system's names are.
QString FromEngine(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string ToEngine(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::TfrmMain) {
  ui->setupUi(this);
  // The caption shares the credit with the About window, so it is not in the
  // layout file.
  setWindowTitle(ProgramTitle());

  connect(ui->Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);
  connect(ui->Info2, &QAction::triggered, this, &TfrmMain::Info2Click);
  connect(ui->Beenden2, &QAction::triggered, this, &TfrmMain::Beenden2Click);
  connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmMain::SpeedButton1Click);
  connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmMain::SpeedButton2Click);

  FormCreate();
}

TfrmMain::~TfrmMain() { delete ui; }

QString TfrmMain::ProgramTitle() {
  return QStringLiteral("Orvik v2.0.1 - ") + QString::fromUtf8(kAuthorCredit);
}

// --- handlers --------------------------------------------------------------

void TfrmMain::FormCreate() {
  // The layout already holds the German texts (with "Info..."), so the
  // window starts without ApplyLanguage.
  orvik::Language = 0;
}

void TfrmMain::SpeedButton1Click() {
  if (orvik::Language == 0) return;
  orvik::Language = 0;
  ApplyLanguage();
}

void TfrmMain::SpeedButton2Click() {
  if (orvik::Language == 1) return;
  orvik::Language = 1;
  ApplyLanguage();
}

void TfrmMain::ApplyLanguage() {
  const int language = orvik::Language;
  if (language < 0 || language > 1) return;
  const Captions& t = kCaptions[language];
  ui->Datei2->setTitle(QString::fromUtf8(t.datei));
  ui->N2->setTitle(QString::fromUtf8(t.n2));
  ui->Beenden2->setText(QString::fromUtf8(t.beenden));
  ui->Info2->setText(QString::fromUtf8(t.info));
  ui->lblOrdnerCHKDateien->setText(QString::fromUtf8(t.ordner));
  ui->lblAusgabeCHKDateien->setText(QString::fromUtf8(t.ausgabe));
  ui->RadioGroup1->SetItems({QString::fromUtf8(t.kopieren), QString::fromUtf8(t.verschieben)});
  ui->Button2->setText(QString::fromUtf8(t.los));
}

void TfrmMain::Beenden2Click() {
  // Closing the last window makes the application quit once control is back
  // in its event loop; a run in progress goes on to its end first, since the
  // window is only hidden, not destroyed.
  close();
}

void TfrmMain::Info2Click() {
  if (frmInfo) frmInfo->exec();
}

void TfrmMain::Button2Click() {
  // The run processes events between files, so Go can be pressed again in
  // the middle of it. A second run nested inside the first would clear the
  // log and move files the first one still has listed: ignore the press.
  if (running_) return;
  running_ = true;
  struct Done {
    TfrmMain& window;
    ~Done() {
      window.running_ = false;
      window.ShowPending();
    }
  } done{*this};
  since_events_.invalidate();
  since_shown_.invalidate();
  // The closing lines come after the run's last event processing, so the
  // guard is what shows them, with the final bars and status line.
  orvik::RecoveryRun(*this, orvik::DefaultFiles());
}

// --- engine operations -----------------------------------------------------

std::string TfrmMain::GetLangText(int entry) { return orvik::GetLangText(entry); }

std::string TfrmMain::BufToHex(const void* buf, std::int64_t count) {
  return orvik::BufToHex(buf, count);
}

std::string TfrmMain::StrToHex(std::string_view text) { return orvik::StrToHex(text); }

std::int32_t TfrmMain::ProcessChkFile(const std::string& name) {
  return orvik::ProcessChkFile(*this, orvik::DefaultFiles(), name);
}

// --- RunView ---------------------------------------------------------------

std::string TfrmMain::SourceFolder() { return source_.Of(ui->DirectoryEdit1->Text()); }

std::string TfrmMain::OutputFolder() { return output_.Of(ui->DirectoryEdit2->Text()); }

const std::string& TfrmMain::EngineText::Of(const QString& text) {
  if (text != text_) {
    text_ = text;
    engine_ = ToEngine(text);
  }
  return engine_;
}

int TfrmMain::Mode() { return ui->RadioGroup1->ItemIndex(); }

void TfrmMain::ClearLog() {
  pending_log_.clear();
  ui->Memo1->clear();
}

void TfrmMain::AppendLog(const std::string& line) {
  pending_log_ += FromEngine(line);
  // During a run lines reach the log whenever the window gets to repaint:
  // the text edit lays out every appended block on its own, which one
  // append of many lines avoids. Nothing can show them any earlier.
  if (!running_) FlushLog();
}

void TfrmMain::FlushLog() {
  if (pending_log_.isEmpty()) return;
  ui->Memo1->appendPlainText(pending_log_.join(QLatin1Char('\n')));
  pending_log_.clear();
  // appendPlainText follows the end only while the view is already there;
  // the log always shows its newest line.
  QScrollBar* bar = ui->Memo1->verticalScrollBar();
  bar->setValue(bar->maximum());
}

void TfrmMain::SetStatus(const std::string& text) {
  status_ = text;
  status_changed_ = true;
  if (!running_) ShowPending();
}

void TfrmMain::SetFileMinimum(int value) {
  files_.minimum = value;
  files_.maximum = std::max(files_.maximum, value);
  files_.position = std::clamp(files_.position, files_.minimum, files_.maximum);
  if (!running_) ShowRange(ui->ProgressBar1, files_);
}

void TfrmMain::SetFileMaximum(int value) {
  files_.maximum = value;
  files_.minimum = std::min(files_.minimum, value);
  files_.position = std::clamp(files_.position, files_.minimum, files_.maximum);
  if (!running_) ShowRange(ui->ProgressBar1, files_);
}

void TfrmMain::SetFilePosition(int value) {
  files_.position = std::clamp(value, files_.minimum, files_.maximum);
  if (!running_) ShowRange(ui->ProgressBar1, files_);
}

int TfrmMain::FilePosition() { return files_.position; }

void TfrmMain::SetScanRange(int minimum, int maximum) {
  scan_.minimum = minimum;
  scan_.maximum = std::max(minimum, maximum);
  scan_.position = std::clamp(scan_.position, scan_.minimum, scan_.maximum);
  if (!running_) ShowRange(ui->ProgressBar2, scan_);
}

void TfrmMain::SetScanPosition(int value) {
  scan_.position = std::clamp(value, scan_.minimum, scan_.maximum);
  if (!running_) ShowRange(ui->ProgressBar2, scan_);
}

void TfrmMain::SetScanVisible(bool visible) {
  scan_visible_ = visible;
  if (!running_) ShowPending();
}

void TfrmMain::ShowPending() {
  FlushLog();
  ShowRange(ui->ProgressBar1, files_);
  ShowRange(ui->ProgressBar2, scan_);
  // A scan that began and ended since the last pass never shows its bar,
  // and the log below it does not jump.
  if (ui->ProgressBar2->isHidden() == scan_visible_) ui->ProgressBar2->setVisible(scan_visible_);
  if (status_changed_) {
    status_changed_ = false;
    const QString text = FromEngine(status_);
    if (ui->StatusBar1->currentMessage() != text) ui->StatusBar1->showMessage(text);
  }
}

void TfrmMain::ShowRange(QProgressBar* bar, const Range& range) {
  // An empty range shows as an empty bar, as it would with any other
  // toolkit; QProgressBar would animate 0..0 as "busy".
  int minimum = range.minimum;
  int maximum = range.maximum;
  if (maximum == minimum) {
    if (maximum < std::numeric_limits<int>::max())
      ++maximum;
    else
      --minimum;
  }
  if (bar->minimum() != minimum || bar->maximum() != maximum) bar->setRange(minimum, maximum);
  if (bar->value() != range.position) {
    // QProgressBar paints itself at once when a new value shows; here it is
    // painted with the rest of the window when events are next processed.
    bar->setUpdatesEnabled(false);
    bar->setValue(range.position);
    bar->setUpdatesEnabled(true);
  }
}

void TfrmMain::ProcessEvents() {
  if (since_events_.isValid() && since_events_.nsecsElapsed() < kEventsIntervalNs) return;
  if (!since_shown_.isValid() || since_shown_.nsecsElapsed() >= kShowIntervalNs) {
    ShowPending();
    since_shown_.start();
  }
  QCoreApplication::processEvents();
  // Measured from the end: slow repaints cannot eat the time between two.
  since_events_.start();
}

// --- window ----------------------------------------------------------------

bool TfrmMain::event(QEvent* event) {
  // Hovering a menu item hands its (empty) status tip to the status bar,
  // which would wipe the run's status line.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

void TfrmMain::showEvent(QShowEvent* event) {
  // Placed at the centre of the screen each time it is shown (not when it
  // comes back from being minimised).
  if (!event->spontaneous()) {
    if (QScreen* target = screen()) {
      const QRect frame = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                              frameGeometry().size(), target->availableGeometry());
      move(frame.topLeft());
    }
  }
  QMainWindow::showEvent(event);
}
