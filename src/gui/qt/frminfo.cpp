#include "frminfo.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "about.h"
#include "placement.h"
#include "texts.h"
#include "ui_frminfo.h"

TfrmInfo* frmInfo = nullptr;

namespace {

void OpenLink(const std::string& address) {
  // Whether a browser or mail program took it is of no concern here: the
  // window shows nothing either way and stays open.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

}  // namespace

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmInfo) {
  ui->setupUi(this);

  // English only: the window does not follow the interface language.
  const auto words = [](orvik::Text text) {
    const std::string_view w = orvik::Tr(text, 1);
    return QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
  };
  setWindowTitle(words(orvik::Text::AboutCaption));
  ui->Label1->setText(words(orvik::Text::AboutProduct));
  ui->Label2->setText(words(orvik::Text::AboutVersion));
  ui->Label4->setText(words(orvik::Text::AboutEmail));
  ui->Label5->setText(words(orvik::Text::AboutWeb));
  ui->Label10->setText(words(orvik::Text::AboutUpdates));
  ui->Label8->setText(words(orvik::Text::AboutFollow));
  ui->Label9->setText(words(orvik::Text::AboutBlog));
  ui->Button1->setText(words(orvik::Text::AboutOk));
  // Texts that must agree with what the links open come from the same facts.
  ui->Label3->setText(QString::fromStdString(orvik::about::CreditLine()));
  ui->Label6->setText(QString::fromUtf8(orvik::about::kEmail));
  ui->Label7->setText(QString::fromUtf8(orvik::about::kWebPage));
  ui->Label11->setText(QString::fromUtf8(orvik::about::kNoticesTitle));

  // Labels size themselves to their text, keeping their place. The layout's
  // widths fit the small default font the window was drawn with; a wider
  // default font would otherwise clip "Version 2.0.1" to "Version 2.0".
  for (QLabel* label : findChildren<QLabel*>()) label->adjustSize();

  // Plain labels have no click signal; a filter turns a left click into the
  // handler call. Label8 and Label9 share the badges' handlers.
  for (QWidget* label : {ui->Label6, ui->Label7, ui->Label8, ui->Label9, ui->Label11})
    label->installEventFilter(this);

  connect(ui->Button1, &QPushButton::clicked, this, &TfrmInfo::Button1Click);
  connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfrmInfo::SpeedButton1Click);
  connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfrmInfo::SpeedButton2Click);
}

TfrmInfo::~TfrmInfo() { delete ui; }

void TfrmInfo::Button1Click() {
  // A modal dialog's close rejects it: exec() returns, the window hides and
  // the object lives on for the next showing.
  close();
}

void TfrmInfo::Label6Click() { OpenLink(orvik::about::MailLink()); }

void TfrmInfo::Label7Click() { OpenLink(orvik::about::kWebPage); }

void TfrmInfo::SpeedButton1Click() { OpenLink(orvik::about::kSocialProfile); }

void TfrmInfo::SpeedButton2Click() { OpenLink(orvik::about::kBlog); }

void TfrmInfo::Label11Click() {
  // The licences of the libraries inside, over this window until closed.
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(orvik::about::kNoticesTitle),
                  QString::fromUtf8(orvik::about::kNotices), QMessageBox::Ok, this);
  box.exec();
}

bool TfrmInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QWidget*>(watched);
    // Like a button: the click counts only if released over the label.
    if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
      if (watched == ui->Label6)
        Label6Click();
      else if (watched == ui->Label7)
        Label7Click();
      else if (watched == ui->Label8)
        SpeedButton1Click();
      else if (watched == ui->Label9)
        SpeedButton2Click();
      else if (watched == ui->Label11)
        Label11Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmInfo::showEvent(QShowEvent* event) {
  // QDialog centres only on its first showing (and over its parent, if it
  // has one); this window goes to the centre of the screen every time.
  // On a screen too small for it, its caption stays on the screen.
  QScreen* target = parentWidget() ? parentWidget()->screen() : screen();
  if (target) {
    const QRect free = target->availableGeometry();
    const QSize frame = frameGeometry().size();
    const orvik::gui::Rect place =
        orvik::gui::PlaceOnScreen(frame.width(), frame.height(), frame.width(), frame.height(),
                                  {free.x(), free.y(), free.width(), free.height()});
    move(place.x, place.y);
  }
  QDialog::showEvent(event);
}
