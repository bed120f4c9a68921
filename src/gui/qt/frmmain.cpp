#include "frmmain.h"

#include <QCoreApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

#include "about.h"
#include "files.h"
#include "main_window.h"
#include "frminfo.h"
#include "rundisplay.h"
#include "texts.h"
#include "ui_frmmain.h"

TfrmMain* frmMain = nullptr;

namespace {

using orvik::Text;

QString Words(Text text, int language) {
  const std::string_view words = orvik::Tr(text, language);
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

std::string ToEngine(const QString& text) { return QFile::encodeName(text).toStdString(); }

}  // namespace

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent), ui(new Ui::TfrmMain) {
  ui->setupUi(this);
  display_ = std::make_unique<RunDisplay>(ui->Memo1, ui->ProgressBar1, ui->ProgressBar2,
                                          ui->StatusBar1);
  setWindowTitle(ProgramTitle());
  // The German words, with "Info..." until the first switch, and Move chosen.
  ShowWords(0, Text::MenuInfoAtStart);
  ui->RadioGroup1->SetItemIndex(1);
  // The panels are laid out for 536 x 508 under the menu bar; the menu bar's
  // height comes from the font, which differs from machine to machine.
  resize(536, menuBar()->sizeHint().height() + 508);

  connect(ui->Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);
  connect(ui->Info2, &QAction::triggered, this, &TfrmMain::Info2Click);
  connect(ui->Beenden2, &QAction::triggered, this, &TfrmMain::Beenden2Click);
  connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmMain::SpeedButton1Click);
  connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmMain::SpeedButton2Click);

  FormCreate();
}

TfrmMain::~TfrmMain() { delete ui; }

QString TfrmMain::ProgramTitle() { return QString::fromUtf8(orvik::about::kProgramTitle); }

// --- handlers --------------------------------------------------------------

void TfrmMain::FormCreate() {
  // The window already holds the German texts (with "Info..."), so it
  // starts without ApplyLanguage.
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
  ShowWords(language, Text::MenuInfo);
}

void TfrmMain::ShowWords(int language, Text info) {
  ui->Datei2->setTitle(Words(Text::MenuFile, language));
  ui->N2->setTitle(Words(Text::MenuHelp, language));
  ui->Beenden2->setText(Words(Text::MenuExit, language));
  ui->Info2->setText(Words(info, language));
  ui->lblOrdnerCHKDateien->setText(Words(Text::SourceLabel, language));
  ui->lblAusgabeCHKDateien->setText(Words(Text::OutputLabel, language));
  ui->RadioGroup1->SetItems({Words(Text::OptionCopy, language), Words(Text::OptionMove, language)});
  ui->Button2->setText(Words(Text::Go, language));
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
  // The run handles input between files, so Go can be pressed again in the
  // middle of it. A second run nested inside the first would clear the log
  // and move files the first one still has listed: ignore the press.
  if (display_->Running()) return;
  // The closing lines come after the run's last input handling, so the
  // end of the display's run is what shows them, with the final bars and
  // status line.
  const RunDisplay::Run run(*display_);
  orvik::RecoveryRun(*this, orvik::DefaultFiles());
}

// --- RunView ---------------------------------------------------------------

orvik::RunSettings TfrmMain::Settings() {
  return {source_.Of(ui->DirectoryEdit1->Text()), output_.Of(ui->DirectoryEdit2->Text()),
          orvik::gui::ModeOfIndex(ui->RadioGroup1->ItemIndex())};
}

const std::string& TfrmMain::EngineText::Of(const QString& text) {
  if (text != text_) {
    text_ = text;
    engine_ = ToEngine(text);
  }
  return engine_;
}

void TfrmMain::ClearLog() { display_->ClearLog(); }
void TfrmMain::AppendLog(const std::string& line) { display_->AppendLog(line); }
void TfrmMain::ShowStatus(const std::string& text) { display_->SetStatus(text); }
void TfrmMain::ShowFiles(const orvik::FileProgress& progress) { display_->SetFiles(progress); }
void TfrmMain::ShowScan(const orvik::ScanProgress& progress) { display_->SetScan(progress); }
const orvik::FileProgress& TfrmMain::Files() const { return display_->Files(); }
const orvik::ScanProgress& TfrmMain::Scan() const { return display_->Scan(); }

void TfrmMain::HandleInput() { display_->HandleInput(); }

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
