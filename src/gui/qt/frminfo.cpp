#include "frminfo.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>

#include "about.h"
#include "placement.h"
#include "speedbutton.h"
#include "texts.h"
#include "ui_frminfo.h"

TfrmInfo* frmInfo = nullptr;

TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent), ui(new Ui::TfrmInfo) {
  ui->setupUi(this);

  // English only: the window does not follow the interface language.
  const auto words = [](orvik::Text text) {
    const std::string_view w = orvik::Tr(text, 1);
    return QString::fromUtf8(w.data(), static_cast<qsizetype>(w.size()));
  };
  setWindowTitle(words(orvik::Text::AboutCaption));
  ui->Button1->setText(words(orvik::Text::AboutOk));
  QLabel* const labels[] = {ui->Label1, ui->Label2, ui->Label3, ui->Label4,  ui->Label5, ui->Label6,
                            ui->Label7, ui->Label8, ui->Label9, ui->Label10, ui->Label11};
  const auto texts = orvik::gui::InfoLabelTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) labels[i]->setText(QString::fromStdString(texts[i]));

  // Labels size themselves to their text, keeping their place. The layout's
  // widths fit the small default font the window was drawn with; a wider
  // default font would otherwise clip "Version 2.0.1" to "Version 2.0".
  for (QLabel* label : findChildren<QLabel*>()) label->adjustSize();

  // Plain labels have no click signal; a filter turns a left click into the
  // handler call. Label8 and Label9 share the badges' handlers.
  for (QWidget* label : {ui->Label6, ui->Label7, ui->Label8, ui->Label9, ui->Label11})
    label->installEventFilter(this);

  connect(ui->Button1, &QPushButton::clicked, this, &TfrmInfo::Button1Click);
  ui->SpeedButton1->setIcon(ButtonPicture(QStringLiteral("badge_social")));
  ui->SpeedButton2->setIcon(ButtonPicture(QStringLiteral("badge_blog")));
  connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(ui->SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
}

TfrmInfo::~TfrmInfo() { delete ui; }

void TfrmInfo::Button1Click() {
  // A modal dialog's close rejects it: exec() returns, the window hides and
  // the object lives on for the next showing.
  close();
}

void TfrmInfo::OpenLink(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void TfrmInfo::ShowNotices(std::string_view title, std::string_view text) {
  const auto qt = [](std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); };
  QMessageBox box(QMessageBox::NoIcon, qt(title), qt(text), QMessageBox::Ok, this);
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
