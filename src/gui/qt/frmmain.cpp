#include "frmmain.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>

#include "about.h"
#include "frminfo.h"
#include "placement.h"
#include "rundisplay.h"
#include "settings.h"
#include "speedbutton.h"
#include "ui_frmmain.h"

TfrmMain* frmMain = nullptr;

namespace {

QString Words(std::string_view words) {
  return QString::fromUtf8(words.data(), static_cast<qsizetype>(words.size()));
}

std::string ToEngine(const QString& text) { return QFile::encodeName(text).toStdString(); }

bool IsEnter(const QKeyEvent& event) {
  const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
  return enter && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

TfrmMain::TfrmMain(QWidget* parent, std::unique_ptr<orvik::gui::Preferences> preferences)
    : QMainWindow(parent),
      MainForm(preferences ? std::move(preferences) : std::make_unique<SettingsPreferences>()),
      ui(new Ui::TfrmMain) {
  ui->setupUi(this);
  setWindowTitle(ProgramTitle());
  connect(ui->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(ui->Info2, &QAction::triggered, this, &TfrmMain::Info2Click);
  connect(ui->Beenden2, &QAction::triggered, this, [this] { Beenden2Click(); });
  connect(ui->WeitereDateitypenerkennen1, &QAction::triggered, this, [this] { WeitereDateitypenerkennen1Click(); });
  ui->SpeedButton1->setIcon(ButtonPicture(QStringLiteral("flag_de")));
  ui->SpeedButton2->setIcon(ButtonPicture(QStringLiteral("flag_uk")));
  connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  // Go is the window's default button (and looks it); as such it would
  // press itself on each repeat of a held Enter, so its Enter goes where
  // every other control's goes (keyPressEvent).
  ui->Button2->installEventFilter(this);

  // However small the window is made, the log keeps a few lines; the
  // layout keeps the panel whole.
  const int frame = ui->Memo1->frameWidth() + static_cast<int>(ui->Memo1->document()->documentMargin());
  ui->Memo1->setMinimumHeight(orvik::gui::kLogLinesAtLeast * ui->Memo1->fontMetrics().lineSpacing() +
                              2 * frame);

  Created(std::make_unique<RunDisplay>(ui->Memo1, ui->ProgressBar1, ui->ProgressBar2, ui->StatusBar1));
  // The panels are laid out for 536 x 508 under the menu bar; the menu bar's
  // height comes from its words' font, which differs from machine to machine.
  resize(536, menuBar()->sizeHint().height() + 508);
}

TfrmMain::~TfrmMain() { delete ui; }

QString TfrmMain::ProgramTitle() { return QString::fromUtf8(orvik::about::kProgramTitle); }

// --- handlers ----------------------------------------------------------------

void TfrmMain::Info2Click() {
  if (frmInfo) frmInfo->exec();
}

// --- MainForm ----------------------------------------------------------------

void TfrmMain::SetWords(const orvik::gui::MainWords& words, int option) {
  ui->Datei2->setTitle(Words(words.file));
  ui->N2->setTitle(Words(words.help));
  ui->Beenden2->setText(Words(words.exit));
  ui->Info2->setText(Words(words.info));
  ui->Optionen1->setTitle(Words(words.options));
  ui->WeitereDateitypenerkennen1->setText(Words(words.more_types));
  ui->lblOrdnerCHKDateien->setText(Words(words.source_label));
  ui->lblAusgabeCHKDateien->setText(Words(words.output_label));
  ui->RadioGroup1->SetItems({Words(words.copy), Words(words.move)});
  ui->RadioGroup1->SetItemIndex(option);
  NamePictureButton(ui->SpeedButton1, Words(words.german_flag));
  NamePictureButton(ui->SpeedButton2, Words(words.english_flag));
  ui->DirectoryEdit1->SetTitle(Words(words.source_label));
  ui->DirectoryEdit2->SetTitle(Words(words.output_label));
  for (TDirectoryEdit* field : {ui->DirectoryEdit1, ui->DirectoryEdit2})
    field->SetButtonName(Words(words.choose_folder));
}

void TfrmMain::SetGoText(std::string_view text) { ui->Button2->setText(Words(text)); }

orvik::gui::Inputs TfrmMain::ReadInputs() const {
  return {ToEngine(ui->DirectoryEdit1->Text()), ToEngine(ui->DirectoryEdit2->Text()),
          ui->RadioGroup1->ItemIndex()};
}

void TfrmMain::SetSourceFolder(const std::filesystem::path& folder) {
  ui->DirectoryEdit1->SetText(QFile::decodeName(QByteArray::fromStdString(folder.string())));
}

void TfrmMain::SetMoreTypesItem(bool checked, bool available) {
  // The action checks itself when clicked; the shared state decides.
  ui->WeitereDateitypenerkennen1->setChecked(checked);
  ui->WeitereDateitypenerkennen1->setEnabled(available);
}

void TfrmMain::CloseWindow() {
  // Closing the last window hides it and makes the application quit once
  // control is back in its event loop, after any run in progress.
  close();
}

// --- window ----------------------------------------------------------------

bool TfrmMain::event(QEvent* event) {
  // Hovering a menu item hands its (empty) status tip to the status bar,
  // which would wipe the run's status line.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->Button2 && event->type() == QEvent::KeyPress && IsEnter(*static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event) {
  // Placed at the centre of the screen each time it is shown (not when it
  // comes back from being minimised), and within the screen's free area:
  // on a small or highly scaled screen it opens smaller, down to its
  // minimum, and never with its caption or menu above the screen.
  if (!event->spontaneous()) {
    if (QScreen* target = screen()) {
      const QRect free = target->availableGeometry();
      const QSize frame = frameGeometry().size(), extra = frame - size();
      const QSize smallest = minimumSizeHint().expandedTo(minimumSize()) + extra;
      const orvik::gui::Rect place =
          orvik::gui::PlaceOnScreen(frame.width(), frame.height(), smallest.width(), smallest.height(),
                                    {free.x(), free.y(), free.width(), free.height()});
      if (place.width != frame.width() || place.height != frame.height())
        resize(place.width - extra.width(), place.height - extra.height());
      move(place.x, place.y);
    }
  }
  QMainWindow::showEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event) {
  // The close box does what File/Exit does (which comes here too).
  Closing();
  QMainWindow::closeEvent(event);
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
  // Enter presses Go wherever the focus is in the window (the fields, the
  // options and the log pass it on, Go's own comes through eventFilter), as
  // in a dialog. A held key's repeats do not: they would stop the run it
  // has just started.
  if (IsEnter(*event)) {
    if (!event->isAutoRepeat()) Button2Click();
    return;
  }
  QMainWindow::keyPressEvent(event);
}
