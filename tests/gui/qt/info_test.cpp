// The About window as a user drives it: clicks on links and badges, Ok, and
// showing it again. Links go to a recording URL handler instead of a browser.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>
#include <functional>

#include "catalogue.h"
#include "frminfo.h"
#include "about.h"
#include "shown_pictures.h"

namespace {

// Stands in for the desktop's browser and mail program.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  QStringList asked;
 public slots:
  void open(const QUrl& url) { asked << url.toString(); }
};

QString Str(const char* s) { return QString::fromUtf8(s); }
QString Str(const std::string& s) { return QString::fromStdString(s); }

// Runs `during` inside frmInfo->exec() once the window is up; returns exec's
// result. A check that fails inside `during` still ends the modal showing.
int ExecWhile(const std::function<void()>& during) {
  QTimer::singleShot(0, frmInfo, [during] {
    during();
    if (frmInfo->isVisible()) {
      QTest::qFail("still open when done", __FILE__, __LINE__);
      frmInfo->done(-1);
    }
  });
  return frmInfo->exec();
}

}  // namespace

class InfoTest : public QObject {
  Q_OBJECT

  UrlRecorder recorder;

  template <class T = QWidget>
  T* control(const char* name) {
    auto* w = frmInfo->findChild<T*>(QString::fromLatin1(name));
    if (!w) qFatal("no control %s", name);
    return w;
  }

  // Every text the window shows, to compare across showings and languages.
  QStringList texts() {
    QStringList all{frmInfo->windowTitle()};
    for (auto* l : frmInfo->findChildren<QLabel*>()) all << l->objectName() + "=" + l->text();
    for (auto* b : frmInfo->findChildren<QAbstractButton*>()) all << b->objectName() + "=" + b->text();
    all.sort();
    return all;
  }

  void checkCentred() {
    const QRect screen = frmInfo->screen()->availableGeometry();
    const QPoint off = frmInfo->frameGeometry().center() - screen.center();
    QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
             qPrintable(QString("window centre is off by %1, %2").arg(off.x()).arg(off.y())));
    // Wholly inside the screen's free area, at any scale.
    QVERIFY(screen.contains(frmInfo->frameGeometry()));
  }

 private slots:
  void initTestCase() {
    // Start-up creates the window hidden, without a parent.
    frmInfo = new TfrmInfo;
    QVERIFY(frmInfo->isHidden());
    for (const char* scheme : {"http", "https", "mailto"})
      QDesktopServices::setUrlHandler(Str(scheme), &recorder, "open");
  }

  void cleanupTestCase() {
    for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(Str(scheme));
    delete frmInfo;
    frmInfo = nullptr;
  }

  void init() {
    recorder.asked.clear();
    orvik::Language = 0;
  }

  void cleanup() { frmInfo->hide(); }

  void layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* name, int x, int y, int w, int h, const QString& text) {
      QTest::newRow(name) << QString::fromLatin1(name) << QRect(x, y, w, h) << text;
    };
    row("Label1", 25, 16, 93, 33, "Orvik");
    row("Label2", 48, 48, 65, 14, "Version 2.0.1");
    row("Label3", 25, 80, 165, 14, Str(orvik::about::CreditLine()));
    row("Label4", 25, 104, 36, 14, "E-Mail: ");
    row("Label6", 72, 105, 98, 14, Str(orvik::about::kEmail));
    row("Label5", 25, 120, 30, 14, "Web: ");
    row("Label7", 72, 120, 165, 14, Str(orvik::about::kWebPage));
    row("Bevel1", 8, 136, 248, 18, {});
    row("Label10", 26, 165, 135, 14, "Be informed about updates:");
    row("SpeedButton1", 24, 192, 64, 24, "");
    row("Label8", 104, 200, 98, 14, "Follow me on twitter");
    row("SpeedButton2", 25, 232, 71, 28, "");
    row("Label9", 104, 240, 66, 14, "Read my blog");
    row("Bevel2", 8, 264, 248, 18, {});
    row("Button1", 176, 296, 75, 25, "Ok");
    row("Label11", 25, 302, 45, 14, "Licences");
  }

  void layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    frmInfo->show();
    QCOMPARE(frmInfo->windowTitle(), QString("Info..."));
    QCOMPARE(frmInfo->size(), QSize(264, 333));
    auto* w = control(name.toLatin1().constData());
    QCOMPARE(w->parentWidget(), frmInfo);
    if (auto* label = qobject_cast<QLabel*>(w)) {
      QCOMPARE(label->text(), text);
      // A label keeps its place and sizes itself to its text in whatever the
      // default font is here, so none of it is cut off.
      QCOMPARE(label->pos(), geometry.topLeft());
      QCOMPARE(label->size(), label->sizeHint());
    } else {
      QCOMPARE(w->geometry(), geometry);
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) QCOMPARE(button->text(), text);
    geometry = w->geometry();

    // Sizeable, but nothing moves or stretches with the window.
    frmInfo->resize(400, 500);
    QCOMPARE(w->geometry(), geometry);
    frmInfo->resize(200, 200);
    QCOMPARE(w->geometry(), geometry);
    frmInfo->resize(264, 333);
  }

  void looks() {
    frmInfo->show();
    auto* title = control<QLabel>("Label1");
    title->ensurePolished();
    QCOMPARE(title->font().family(), QString("Arial"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pixelSize(), 27);
    QCOMPARE(title->palette().color(title->foregroundRole()), QColor(Qt::black));

    for (const char* name : {"Label6", "Label7", "Label8", "Label9", "Label11"}) {
      auto* link = control<QLabel>(name);
      link->ensurePolished();
      QCOMPARE(link->palette().color(link->foregroundRole()), QColor(Qt::blue));
      QVERIFY(!link->font().underline());
      QCOMPARE(link->font(), frmInfo->font());  // the window's default font, only the colour differs
      QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    }
    for (const char* name : {"Label2", "Label3", "Label4", "Label5", "Label10"}) {
      auto* plain = control<QLabel>(name);
      QVERIFY2(!plain->testAttribute(Qt::WA_SetCursor), name);
      QCOMPARE(plain->font(), frmInfo->font());
    }

    // Picture-only badges, flat, with the pictures at their own size.
    for (const auto& [name, picture] : {std::pair{"SpeedButton1", QSize(61, 23)}, {"SpeedButton2", QSize(70, 26)}}) {
      auto* badge = control<QToolButton>(name);
      QVERIFY2(!badge->icon().isNull(), name);
      QCOMPARE(badge->icon().availableSizes().value(0), picture);
      QCOMPARE(badge->iconSize(), picture);
      QCOMPARE(badge->toolButtonStyle(), Qt::ToolButtonIconOnly);
      QVERIFY(badge->autoRaise());
    }

    // Bevels: a lowered line along the bottom edge of the box.
    for (const char* name : {"Bevel1", "Bevel2"}) {
      auto* box = control<QFrame>(name);
      const auto lines = box->findChildren<QFrame*>();
      QCOMPARE(lines.size(), 1);
      QCOMPARE(lines[0]->frameShape(), QFrame::HLine);
      QCOMPARE(lines[0]->frameShadow(), QFrame::Sunken);
      QCOMPARE(lines[0]->geometry().bottom(), box->rect().bottom());
      QCOMPARE(lines[0]->width(), box->width());
    }
  }

  // The badges pixel for pixel, at 150 % and 200 % (the tests of the same
  // name under QT_SCALE_FACTOR) the pictures drawn for that scale.
  void badgesDrawnOneToOne() {
    frmInfo->show();
    for (const auto& [name, picture] : {std::pair{"SpeedButton1", "badge_social"}, {"SpeedButton2", "badge_blog"}}) {
      auto* badge = control<QToolButton>(name);
      const QString shown = PictureShownProblem(badge, QLatin1String(picture));
      QVERIFY2(shown.isEmpty(), qPrintable(shown));
      const QString scales = IconScalesProblem(badge, QLatin1String(picture));
      QVERIFY2(scales.isEmpty(), qPrintable(scales));
    }
  }

  void links_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("address");
    QTest::newRow("Label6 e-mail") << "Label6" << Str(orvik::about::MailLink());
    QTest::newRow("Label7 web page") << "Label7" << Str(orvik::about::kWebPage);
    QTest::newRow("SpeedButton1 social badge") << "SpeedButton1" << Str(orvik::about::kSocialProfile);
    QTest::newRow("Label8 as social badge") << "Label8" << Str(orvik::about::kSocialProfile);
    QTest::newRow("SpeedButton2 blog badge") << "SpeedButton2" << Str(orvik::about::kBlog);
    QTest::newRow("Label9 as blog badge") << "Label9" << Str(orvik::about::kBlog);
    // Plain labels and the picture-free parts of the window open nothing.
    for (const char* plain : {"Label1", "Label2", "Label3", "Label4", "Label5", "Label10", "Bevel1", "Bevel2"})
      QTest::newRow(plain) << plain << QString();
  }

  void links() {
    QFETCH(QString, control);
    QFETCH(QString, address);
    const QStringList expected = address.isEmpty() ? QStringList{} : QStringList{address, address, address};

    QStringList before;
    const int result = ExecWhile([&] {
      before = texts();
      auto* w = this->control(control.toLatin1().constData());
      for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(w, Qt::LeftButton);
        QVERIFY(frmInfo->isVisible());
      }
      // A press that is released off the label is no click.
      QTest::mousePress(w, Qt::LeftButton);
      QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(w->width() + 5, w->height() + 5));
      QVERIFY(frmInfo->isVisible());
      QCOMPARE(texts(), before);
      control_click("Button1");
    });
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(recorder.asked, expected);
  }

  // The licences link opens no address: a box over the window names the
  // libraries inside and their licences, and Ok closes it.
  void licences() {
    frmInfo->show();
    QString title, text;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      title = box->windowTitle();
      text = box->text();
      box->accept();
    });
    QTest::mouseClick(control("Label11"), Qt::LeftButton);
    QCOMPARE(title, QString("Licences"));
    for (const char* name : {"libmagic", "TRE", "BSD", "licenses folder"})
      QVERIFY2(text.contains(QString::fromLatin1(name)), name);
    QVERIFY(recorder.asked.isEmpty());
    QVERIFY(frmInfo->isVisible());
  }

  void shownAddressesAreTheOpenedOnes() {
    frmInfo->show();
    QTest::mouseClick(control("Label6"), Qt::LeftButton);
    QTest::mouseClick(control("Label7"), Qt::LeftButton);
    QCOMPARE(recorder.asked,
             (QStringList{"mailto:" + control<QLabel>("Label6")->text(), control<QLabel>("Label7")->text()}));
  }

  void handlersCalledDirectly() {
    frmInfo->show();
    frmInfo->Label6Click();
    frmInfo->Label7Click();
    frmInfo->SpeedButton1Click();
    frmInfo->SpeedButton2Click();
    QCOMPARE(recorder.asked, (QStringList{Str(orvik::about::MailLink()), Str(orvik::about::kWebPage),
                                          Str(orvik::about::kSocialProfile), Str(orvik::about::kBlog)}));
    QVERIFY(frmInfo->isVisible());
  }

  void okEndsTheModalShowingAndTheNextShowsItAgain() {
    QPointer<TfrmInfo> first = frmInfo;
    bool wasModal = false;
    QCOMPARE(ExecWhile([&] {
               wasModal = frmInfo->isVisible() && QApplication::activeModalWidget() == frmInfo;
               checkCentred();
               control_click("Button1");
             }),
             int(QDialog::Rejected));
    QVERIFY(wasModal);
    QVERIFY(first);
    QVERIFY(frmInfo->isHidden());

    // Moved and resized while it was open last time: still comes back centred.
    frmInfo->move(3, 7);
    QCOMPARE(ExecWhile([&] {
               QCOMPARE(frmInfo, first.data());
               checkCentred();
               frmInfo->resize(320, 400);
               frmInfo->move(0, 0);
               control_click("Button1");
             }),
             int(QDialog::Rejected));
    QCOMPARE(ExecWhile([&] {
               checkCentred();
               frmInfo->resize(264, 333);
               control_click("Button1");
             }),
             int(QDialog::Rejected));
    QVERIFY(first);
    QVERIFY(recorder.asked.isEmpty());
  }

  void closeBoxActsLikeOk() {
    QCOMPARE(ExecWhile([] { QVERIFY(frmInfo->close()); }), int(QDialog::Rejected));
    QVERIFY(frmInfo->isHidden());
    QCOMPARE(ExecWhile([&] { control_click("Button1"); }), int(QDialog::Rejected));
  }

  void onlyOkTakesFocus() {
    // The window's focus child, not QApplication::focusWidget(): the offscreen
    // platform leaves a hidden window "active", so a second showing is never
    // re-activated there and application focus stays empty.
    QCOMPARE(ExecWhile([&] {
               QCOMPARE(frmInfo->focusWidget(), control("Button1"));
               QTest::keyClick(frmInfo, Qt::Key_Tab);
               QCOMPARE(frmInfo->focusWidget(), control("Button1"));
               QTest::keyClick(frmInfo, Qt::Key_Backtab);
               QCOMPARE(frmInfo->focusWidget(), control("Button1"));
               QTest::mouseClick(control("SpeedButton1"), Qt::LeftButton);
               QTest::mouseClick(control("Label7"), Qt::LeftButton);
               QCOMPARE(frmInfo->focusWidget(), control("Button1"));
               QTest::keyClick(control("Button1"), Qt::Key_Space);  // presses Ok
               QVERIFY(frmInfo->isHidden());
             }),
             int(QDialog::Rejected));
    for (auto* w : frmInfo->findChildren<QWidget*>()) {
      const auto expected = w->objectName() == "Button1" ? Qt::StrongFocus : Qt::NoFocus;
      QVERIFY2(w->focusPolicy() == expected, qPrintable(w->objectName()));
    }
  }

  void englishWhateverTheLanguage() {
    frmInfo->show();
    const QStringList english = texts();
    QVERIFY(english.contains("Label10=Be informed about updates:"));
    frmInfo->hide();
    for (int language : {1, 0}) {
      orvik::Language = language;
      QCOMPARE(ExecWhile([&] {
                 // A translator switch anywhere in the program must not reach it either.
                 QEvent change(QEvent::LanguageChange);
                 QApplication::sendEvent(frmInfo, &change);
                 QCOMPARE(texts(), english);
                 control_click("Button1");
               }),
               int(QDialog::Rejected));
    }
  }

 private:
  void control_click(const char* name) { QTest::mouseClick(control(name), Qt::LeftButton); }
};

QTEST_MAIN(InfoTest)
#include "info_test.moc"
