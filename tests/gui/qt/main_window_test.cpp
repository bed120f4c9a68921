// The main window as a user drives it: start state, language flags, Go over
// real folders, what can happen in the middle of a run, and the layout.

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include "catalogue.h"
#include "fixtures.h"
#include "frminfo.h"
#include "radiogroup.h"
#include "run.h"
#include "second_opinion.h"
#include "settings.h"
#include "shown_pictures.h"

namespace {

// What the user reads off the window, in ApplyLanguage's order, then the
// selected option, the caption and the Options menu.
QStringList Captions(QWidget* w) {
  QStringList texts = {
      Find<QMenu>(w, "Datei2")->title(),
      Find<QMenu>(w, "N2")->title(),
      Find<QAction>(w, "Beenden2")->text(),
      Find<QAction>(w, "Info2")->text(),
      Find<QLabel>(w, "lblOrdnerCHKDateien")->text(),
      Find<QLabel>(w, "lblAusgabeCHKDateien")->text(),
  };
  texts += Find<TRadioGroup>(w, "RadioGroup1")->Items();
  texts += Find<QPushButton>(w, "Button2")->text();
  texts += QString::number(Find<TRadioGroup>(w, "RadioGroup1")->ItemIndex());
  texts += w->windowTitle();
  texts += Find<QMenu>(w, "Optionen1")->title();
  texts += Find<QAction>(w, "WeitereDateitypenerkennen1")->text();
  return texts;
}

const QString kCaption = QStringLiteral("Orvik v2.0.1 - by the Orvik team");

const QStringList kGermanAtStart = {
    "Datei", "?", "Beenden", "Info...", "Wo liegen die CHK Dateien",
    "Wohin sollen die Ausgabedateien", "Kopieren", "Verschieben", "Los", "1", kCaption,
    "Optionen", "Weitere Dateitypen erkennen"};

// After a switch: "Info" without the dots, and the option chosen then.
QStringList Switched(const QStringList& texts, const QString& index) {
  QStringList copy = texts;
  copy[3] = "Info";
  copy[9] = index;
  return copy;
}

const QStringList kEnglish = {
    "File", "?", "Exit", "Info", "Directory of CHK-Files", "Output Directory", "Copy", "Move", "Go",
    "1", kCaption, "Options", "Recognise more file types"};

QStringList CheckedRadios(QWidget* w) {
  QStringList checked;
  for (QRadioButton* b : Find<TRadioGroup>(w, "RadioGroup1")->findChildren<QRadioButton*>())
    if (b->isChecked()) checked += b->text();
  return checked;
}

QRadioButton* Radio(QWidget* w, const QString& text) {
  for (QRadioButton* b : Find<TRadioGroup>(w, "RadioGroup1")->findChildren<QRadioButton*>())
    if (b->text() == text) return b;
  qFatal("no option %s", qPrintable(text));
}

QString Status(QWidget* w) { return Find<QStatusBar>(w, "StatusBar1")->currentMessage(); }

// A folder field's text, and its picture button.
QLineEdit* FieldEdit(QWidget* w, const QString& field) {
  return qobject_cast<QLineEdit*>(Find<QWidget>(w, qPrintable(field))->focusProxy());
}
QToolButton* FieldButton(QWidget* w, const QString& field) {
  return Find<QToolButton>(Find<QWidget>(w, qPrintable(field)), "Button");
}

// Clicks a flag ("de", "en") or an option by its text.
void ClickFlagOrOption(QWidget* w, const QString& click) {
  if (click == "de" || click == "en")
    Find<QToolButton>(w, click == "de" ? "SpeedButton1" : "SpeedButton2")->click();
  else
    Radio(w, click)->click();
}

// What a file manager drops: file:// URLs (or others), offering `actions`.
QMimeData* Dropped(const QStringList& items) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const QString& item : items) urls += item.contains("://") ? QUrl(item) : QUrl::fromLocalFile(item);
  data->setUrls(urls);
  data->setText(items.join('\n'));
  return data;
}

void Show(QWidget& w) {
  w.show();
  QVERIFY(QTest::qWaitForWindowExposed(&w));
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // What start-up reads from the regional settings; a comma shows that
    // the window passes the engine's text through untouched.
    orvik::SetDecimalSeparator(",");
    info_ = std::make_unique<TfrmInfo>();
    frmInfo = info_.get();
  }

  void startState() {
    orvik::Language = 1;  // whatever came before, a new window starts in German
    TfrmMain w;
    Show(w);
    QCOMPARE(orvik::Language, 0);
    QCOMPARE(Captions(&w), kGermanAtStart);
    QCOMPARE(CheckedRadios(&w), QStringList{"Verschieben"});
    QCOMPARE(Find<TDirectoryEdit>(&w, "DirectoryEdit1")->Text(), QString());
    QCOMPARE(Find<TDirectoryEdit>(&w, "DirectoryEdit2")->Text(), QString());
    QCOMPARE(LogLines(&w), QStringList());
    QCOMPARE(Status(&w), QString());
    QVERIFY(Find<QPlainTextEdit>(&w, "Memo1")->isReadOnly());
    for (const char* name : {"ProgressBar1", "ProgressBar2"}) {
      auto* bar = Find<QProgressBar>(&w, name);
      QVERIFY2(bar->isVisible(), name);
      QCOMPARE(bar->minimum(), 0);
      QCOMPARE(bar->maximum(), 100);
      QCOMPARE(bar->value(), 0);
      QVERIFY(!bar->isTextVisible());
    }
    // No shortcuts, no access letters.
    for (QAction* action : w.findChildren<QAction*>()) {
      QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
      QVERIFY2(!action->text().contains('&'), qPrintable(action->text()));
    }
    for (QMenu* menu : w.findChildren<QMenu*>()) QVERIFY(!menu->title().contains('&'));
  }

  void flagButtons() {
    TfrmMain w;
    Show(w);
    auto* german = Find<QToolButton>(&w, "SpeedButton1");
    auto* english = Find<QToolButton>(&w, "SpeedButton2");

    // The flag of the current language changes nothing at all.
    german->click();
    QCOMPARE(orvik::Language, 0);
    QCOMPARE(Captions(&w), kGermanAtStart);
    QCOMPARE(CheckedRadios(&w), QStringList{"Verschieben"});

    english->click();
    QCOMPARE(orvik::Language, 1);
    QCOMPARE(Captions(&w), kEnglish);
    QCOMPARE(CheckedRadios(&w), QStringList{"Move"});

    // A choice made after the switch survives a second press.
    Radio(&w, "Copy")->click();
    english->click();
    QCOMPARE(orvik::Language, 1);
    QCOMPARE(CheckedRadios(&w), QStringList{"Copy"});
    QCOMPARE(Find<TRadioGroup>(&w, "RadioGroup1")->ItemIndex(), 0);

    // Back in German the dots of "Info..." do not return, and the choice
    // stays.
    german->click();
    QCOMPARE(orvik::Language, 0);
    QCOMPARE(Captions(&w), Switched(kGermanAtStart, "0"));
    QCOMPARE(CheckedRadios(&w), QStringList{"Kopieren"});
  }

  // A switch changes the words only: the copy/move choice stays as the user
  // left it, whenever it was made.
  void languageSwitchKeepsTheChoice_data() {
    QTest::addColumn<QStringList>("clicks");  // a flag ("de", "en") or an option
    QTest::addColumn<QString>("checked");
    QTest::newRow("Move from the start, to English") << QStringList{"en"} << "Move";
    QTest::newRow("Copy, to English") << QStringList{"Kopieren", "en"} << "Copy";
    QTest::newRow("Copy, to English and back") << QStringList{"Kopieren", "en", "de"} << "Kopieren";
    QTest::newRow("Move after a switch, back to German") << QStringList{"en", "Move", "de"} << "Verschieben";
    QTest::newRow("Copy after a switch, there and back") << QStringList{"en", "Copy", "de", "en"} << "Copy";
  }

  void languageSwitchKeepsTheChoice() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, checked);
    TfrmMain w;
    Show(w);
    for (const QString& click : clicks) {
      if (click == "de" || click == "en")
        Find<QToolButton>(&w, click == "de" ? "SpeedButton1" : "SpeedButton2")->click();
      else
        Radio(&w, click)->click();
    }
    QCOMPARE(CheckedRadios(&w), QStringList{checked});
    QCOMPARE(w.Settings().mode, checked == "Copy" || checked == "Kopieren" ? orvik::Mode::Copy : orvik::Mode::Move);
  }

  void fullRun() {
    Fragments folders;
    TfrmMain w;
    Show(w);
    Find<QPlainTextEdit>(&w, "Memo1")->setPlainText("left over from before");
    SetFolders(&w, folders.Source(), folders.Output());
    Find<QPushButton>(&w, "Button2")->click();

    QCOMPARE(LogLines(&w), kGermanRun);
    QCOMPARE(Status(&w), QString("Bearbeite Datei 5 von 5"));
    QCOMPARE(folders.OutputNames(), kAllMoved);
    QCOMPARE(folders.SourceNames(), QStringList{"C.CHK"});
    auto* files = Find<QProgressBar>(&w, "ProgressBar1");
    QCOMPARE(files->value(), 5);
    QCOMPARE(files->maximum(), 5);
    QCOMPARE(w.Files().done, 5);
    // D.CHK needed a deep scan: its bar is hidden from then on, and the log
    // takes the room once the window is back in its event loop.
    QVERIFY(!Find<QProgressBar>(&w, "ProgressBar2")->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(Find<QPlainTextEdit>(&w, "Memo1")->y(), 212);
  }

  void copyModeAndSelectionAfterSwitch_data() {
    QTest::addColumn<QString>("option");  // picked after the switch; empty: none
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("source");
    const QStringList all = {"A.CHK", "B.CHK", "C.CHK", "D.CHK", "Foto_ä.CHK"};
    QTest::newRow("nothing picked: Move stays") << QString() << kAllMoved << QStringList{"C.CHK"};
    QTest::newRow("Copy picked") << QString("Copy") << kAllMoved << all;
  }

  void copyModeAndSelectionAfterSwitch() {
    QFETCH(QString, option);
    QFETCH(QStringList, output);
    QFETCH(QStringList, source);
    Fragments folders;
    TfrmMain w;
    Show(w);
    Find<QToolButton>(&w, "SpeedButton2")->click();
    if (!option.isEmpty()) Radio(&w, option)->click();
    SetFolders(&w, folders.Source(), folders.Output());
    Find<QPushButton>(&w, "Button2")->click();

    const QStringList log = LogLines(&w);
    QCOMPARE(log.mid(3, 4), (QStringList{" --> A.CHK identified as .jpg",
                                         " --> B.CHK identified as .pdf",
                                         " --> D.CHK identified as .avi",
                                         " --> Foto_ä.CHK identified as .jpg"}));
    QCOMPARE(log.last(), QString("I hope, i could help you!"));
    QCOMPARE(folders.OutputNames(), output);
    QCOMPARE(folders.SourceNames(), source);
  }

  void languageSwitchDuringRun() {
    Fragments folders;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    OnceAfterFile(w, 1, [&] { Find<QToolButton>(&w, "SpeedButton2")->click(); });
    Find<QPushButton>(&w, "Button2")->click();

    // Lines before the switch stay German, every later one is English; the
    // files go on being moved.
    QCOMPARE(LogLines(&w), (QStringList{
                               "Geht los...",
                               "--------------------------",
                               "5 .CHK Dateien im VZ gefunden!",
                               " --> A.CHK als .jpg identifiziert",
                               " --> B.CHK identified as .pdf",
                               " --> D.CHK identified as .avi",
                               " --> Foto_ä.CHK identified as .jpg",
                               "--------------------------",
                               "Statistic",
                               "CHK-Files5",
                               "therefor identified: 4",
                               "Quota: 80,00 %",
                               "--------------------------",
                               "End :)",
                               "I hope, i could help you!",
                           }));
    QCOMPARE(Status(&w), QString("Working on file 5 of 5"));
    QCOMPARE(folders.OutputNames(), kAllMoved);
    QCOMPARE(folders.SourceNames(), QStringList{"C.CHK"});
    QCOMPARE(Captions(&w), kEnglish);
  }

  // The folders and the option are read once, when Go is pressed: what the
  // user changes during the run stays in the window for the next run and
  // sends none of this run's files elsewhere.
  void editsDuringRunPrepareTheNextRun_data() {
    QTest::addColumn<QString>("edit");
    for (const char* edit : {"output elsewhere", "output emptied", "source elsewhere", "source emptied",
                             "Kopieren picked"})
      QTest::newRow(edit) << edit;
  }

  void editsDuringRunPrepareTheNextRun() {
    QFETCH(QString, edit);
    Fragments folders;
    QTemporaryDir elsewhere;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    orvik::RunSettings edited;
    OnceAfterFile(w, 1, [&] {
      const QString field = edit.startsWith("output") ? "DirectoryEdit2" : "DirectoryEdit1";
      if (edit.endsWith("elsewhere"))
        Find<TDirectoryEdit>(&w, qPrintable(field))->SetText(elsewhere.path());
      else if (edit.endsWith("emptied"))
        Find<TDirectoryEdit>(&w, qPrintable(field))->SetText(QString());
      else
        Radio(&w, "Kopieren")->click();
      edited = w.Settings();
    });
    Find<QPushButton>(&w, "Button2")->click();

    QCOMPARE(LogLines(&w), kGermanRun);
    QCOMPARE(folders.OutputNames(), kAllMoved);
    QCOMPARE(folders.SourceNames(), QStringList{"C.CHK"});
    QVERIFY(QDir(elsewhere.path()).isEmpty());
    const orvik::RunSettings next = w.Settings();
    QCOMPARE(next.source, edited.source);
    QCOMPARE(next.output, edited.output);
    QVERIFY(next.mode == edited.mode);
  }

  // During a run Go reads Stop, in the language of the moment; afterwards
  // it reads Go again.
  void button2ReadsStopDuringARun_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("switch_mid_run");
    QTest::addColumn<QStringList>("during");
    QTest::addColumn<QString>("after");
    QTest::newRow("German") << false << false << QStringList{"Stopp"} << "Los";
    QTest::newRow("English") << true << false << QStringList{"Stop"} << "Go";
    QTest::newRow("switched to English mid-run") << false << true << QStringList{"Stopp", "Stop"} << "Go";
  }

  void button2ReadsStopDuringARun() {
    QFETCH(bool, english);
    QFETCH(bool, switch_mid_run);
    QFETCH(QStringList, during);
    QFETCH(QString, after);
    Fragments folders;
    ProbeMain w;
    Show(w);
    if (english) Find<QToolButton>(&w, "SpeedButton2")->click();
    SetFolders(&w, folders.Source(), folders.Output());
    auto* button = Find<QPushButton>(&w, "Button2");
    QStringList seen;
    w.during_run = [&] {
      if (seen.isEmpty() || seen.last() != button->text()) seen += button->text();
      if (switch_mid_run && w.Files().done == 2) Find<QToolButton>(&w, "SpeedButton2")->click();
    };
    button->click();
    QCOMPARE(seen, during);
    QCOMPARE(button->text(), after);
    QCOMPARE(folders.OutputNames(), kAllMoved);
  }

  // Pressing the button during a run stops it after its current file, with
  // the statistics so far; no second run starts inside it. Then Go works
  // again.
  void button2DuringRunStopsTheRun() {
    Fragments folders;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    OnceAfterFile(w, 1, [&] { Find<QPushButton>(&w, "Button2")->click(); });
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(LogLines(&w), kGermanRunStoppedAfterA);
    QCOMPARE(folders.OutputNames(), QStringList{"A.CHK.jpg"});
    QCOMPARE(Find<QPushButton>(&w, "Button2")->text(), QString("Los"));

    // Once the run is over, Go works again, and the next run takes the rest.
    w.during_run = nullptr;
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(LogLines(&w).value(2), QString("4 .CHK Dateien im VZ gefunden!"));
    QCOMPARE(folders.OutputNames(), kAllMoved);
  }

  // File/Exit or the close box during a run stops the run after its current
  // file, as Stop does; the window goes at once and closes after the run.
  void exitDuringRunStopsTheRun_data() {
    QTest::addColumn<bool>("close_box");
    QTest::newRow("File/Exit") << false;
    QTest::newRow("close box") << true;
  }

  void exitDuringRunStopsTheRun() {
    QFETCH(bool, close_box);
    Fragments folders;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    bool visible_after_exit = true;
    OnceAfterFile(w, 1, [&] {
      if (close_box)
        w.windowHandle()->close();
      else
        Find<QAction>(&w, "Beenden2")->trigger();
      visible_after_exit = w.isVisible();
    });
    Find<QPushButton>(&w, "Button2")->click();
    QVERIFY(!visible_after_exit);
    QVERIFY(!w.isVisible());
    QCOMPARE(LogLines(&w), kGermanRunStoppedAfterA);
    QCOMPARE(folders.OutputNames(), QStringList{"A.CHK.jpg"});
    QCOMPARE(folders.SourceNames(), (QStringList{"B.CHK", "C.CHK", "D.CHK", "Foto_ä.CHK"}));
  }

  // Exit during the deep scan of a large fragment ends the scan there: the
  // fragment stays unnamed and in place (the banner at its end would make
  // it .xls), one line says so, and the program can end at once.
  void exitDuringTheScanOfALargeFragment() {
    QTemporaryDir source, output;
    constexpr qint64 kSize = qint64{256} << 20;
    {
      QFile big(source.filePath("BIG.CHK"));
      QVERIFY(big.open(QIODevice::WriteOnly));
      big.write(QByteArray::fromHex("D0CF11E0A1B11AE1"));
      QVERIFY(big.resize(kSize - 15));  // sparse: no disk space taken
      QVERIFY(big.seek(kSize - 15));
      big.write("Microsoft Excel");
    }
    ProbeMain w;
    Show(w);
    SetFolders(&w, source.path(), output.path());
    qint64 read_at_exit = -1;
    w.during_run = [&] {
      if (read_at_exit >= 0 || !w.Scan().active || w.Scan().read == 0) return;
      read_at_exit = w.Scan().read;
      Find<QAction>(&w, "Beenden2")->trigger();
    };
    Find<QPushButton>(&w, "Button2")->click();
    QVERIFY(read_at_exit > 0);
    QVERIFY(!w.isVisible());
    QVERIFY(LogLines(&w).contains(
        " !! Prüfung nicht beendet: BIG.CHK (angehalten, bevor es fertig war; nichts verändert)"));
    QVERIFY(w.Scan().read < kSize);
    QCOMPARE(QDir(output.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QCOMPARE(QFileInfo(source.filePath("BIG.CHK")).size(), kSize);
  }

  // A new run does not start under the last run's "file 5 of 5".
  void statusLineStartsFreshAtEachRun() {
    Fragments folders;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(Status(&w), QString("Bearbeite Datei 5 von 5"));
    QStringList at_first_turn;
    w.during_run = [&] {
      if (at_first_turn.isEmpty()) at_first_turn += Status(&w);
    };
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(at_first_turn, QStringList{QString()});
    QCOMPARE(Status(&w), QString("Bearbeite Datei 1 von 1"));
  }

  void aboutWindowDuringRunHoldsTheRun() {
    Fragments folders;
    ProbeMain w;
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    QWidget* modal = nullptr;
    int files_done_while_open = -1;
    OnceAfterFile(w, 1, [&] {
      // Runs inside the About window's own event loop, then closes it.
      QTimer::singleShot(0, &w, [&] {
        modal = QApplication::activeModalWidget();
        files_done_while_open = w.Files().done;
        Find<QPushButton>(frmInfo, "Button1")->click();
      });
      Find<QAction>(&w, "Info2")->trigger();
      // Nothing of the run happened while the window was open.
      QCOMPARE(w.Files().done, 1);
    });
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(modal, static_cast<QWidget*>(frmInfo));
    QCOMPARE(files_done_while_open, 1);
    QVERIFY(!frmInfo->isVisible());
    QCOMPARE(LogLines(&w), kGermanRun);
  }

  // The window opens within the screen's free area, centred where it fits,
  // smaller where it does not, never with its caption or menu off the top.
  void opensInsideTheScreen_data() {
    QTest::addColumn<int>("more_width");  // than the free area; 0: as laid out
    QTest::addColumn<int>("more_height");
    QTest::newRow("as laid out") << 0 << 0;
    QTest::newRow("taller than the screen") << 0 << 100;
    QTest::newRow("larger both ways") << 300 << 300;
  }

  void opensInsideTheScreen() {
    QFETCH(int, more_width);
    QFETCH(int, more_height);
    TfrmMain w;
    const QRect free = w.screen()->availableGeometry();
    if (more_width || more_height)
      w.resize(more_width ? free.width() + more_width : w.width(), more_height ? free.height() + more_height : w.height());
    const QSize laid_out = w.size();
    Show(w);
    const QRect frame = w.frameGeometry();
    QVERIFY2(free.contains(frame), qPrintable(QString("%1x%2 at %3,%4 in %5x%6 at %7,%8")
                                                  .arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())
                                                  .arg(free.width()).arg(free.height()).arg(free.x()).arg(free.y())));
    if (free.contains(QRect(frame.topLeft(), laid_out + (frame.size() - w.size())))) {
      QCOMPARE(w.size(), laid_out);
      QVERIFY(qAbs(frame.center().x() - free.center().x()) <= 1);
      QVERIFY(qAbs(frame.center().y() - free.center().y()) <= 1);
    }
  }

  // Made as small as it goes, the window still shows the whole panel, both
  // bars, the status line and a few lines of the log.
  void smallestWindowKeepsThePanelWhole() {
    TfrmMain w;
    Show(w);
    w.resize(1, 1);
    QTRY_COMPARE(w.size(), w.minimumSize());
    QCoreApplication::processEvents();
    QWidget* client = w.centralWidget();
    auto* panel = Find<QWidget>(&w, "Panel1");
    QCOMPARE(panel->geometry(), QRect(0, 0, 536, 192));
    for (QWidget* c : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      QVERIFY2(client->rect().contains(QRect(c->mapTo(client, QPoint(0, 0)), c->size())),
               qPrintable(c->objectName()));
    auto* memo = Find<QPlainTextEdit>(&w, "Memo1");
    QVERIFY(memo->viewport()->height() >= 3 * memo->fontMetrics().lineSpacing());
    QCOMPARE(Find<QStatusBar>(&w, "StatusBar1")->geometry().bottom(), w.height() - 1);
  }

  // Enter presses Go from the button, the folder fields and the options, as
  // in a dialog; a held key's repeats do not press it again.
  void enterPressesGo_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::newRow("Go, Return") << "Button2" << int(Qt::Key_Return);
    QTest::newRow("Go, Enter") << "Button2" << int(Qt::Key_Enter);
    QTest::newRow("source field") << "DirectoryEdit1" << int(Qt::Key_Return);
    QTest::newRow("output field") << "DirectoryEdit2" << int(Qt::Key_Return);
    QTest::newRow("option") << "Verschieben" << int(Qt::Key_Return);
  }

  void enterPressesGo() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    TfrmMain w;
    Show(w);
    QWidget* target = focus == "Verschieben"      ? Radio(&w, focus)
                      : focus.startsWith("Direc") ? Find<QWidget>(&w, qPrintable(focus))->focusProxy()
                                                  : Find<QWidget>(&w, qPrintable(focus));
    // With both fields empty, Go only asks for the source folder.
    const QStringList asked = {"Bitte gib das Verzeichnis der CHK-Dateien an !!!"};
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(target, &repeat);
    QCOMPARE(LogLines(&w), QStringList());
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(LogLines(&w), asked);
  }

  void layout() {
    TfrmMain w;
    Show(w);
    // 536 x 508 under the menu bar.
    QWidget* client = w.centralWidget();
    auto* status = Find<QStatusBar>(&w, "StatusBar1");
    QCOMPARE(client->y(), Find<QMenuBar>(&w, "MainMenu1")->height());
    QCOMPARE(client->width(), 536);
    QCOMPARE(status->height(), 23);
    QCOMPARE(client->height() + status->height(), 508);
    QCOMPARE(status->y(), client->y() + client->height());

    const struct {
      const char* name;
      QRect rect;
    } kClient[] = {
        {"Panel1", {0, 0, 536, 192}},
        {"ProgressBar1", {0, 192, 536, 20}},
        {"ProgressBar2", {0, 212, 536, 20}},
        {"Memo1", {0, 232, 536, 253}},
    };
    for (const auto& c : kClient) {
      QWidget* widget = Find<QWidget>(&w, c.name);
      QCOMPARE(widget->parentWidget(), client);
      QCOMPARE(widget->geometry(), c.rect);
    }
    QCOMPARE(Find<QWidget>(&w, "DirectoryEdit1")->geometry(), QRect(192, 41, 307, 21));
    QCOMPARE(Find<QWidget>(&w, "DirectoryEdit2")->geometry(), QRect(192, 72, 307, 21));
    QCOMPARE(Find<QWidget>(&w, "RadioGroup1")->geometry(), QRect(184, 104, 335, 40));
    QCOMPARE(Find<QWidget>(&w, "Button2")->geometry(), QRect(440, 152, 75, 25));
    QCOMPARE(Find<QWidget>(&w, "SpeedButton1")->geometry(), QRect(448, 0, 32, 22));
    QCOMPARE(Find<QWidget>(&w, "SpeedButton2")->geometry(), QRect(488, 0, 31, 22));
    QCOMPARE(Find<QWidget>(&w, "lblOrdnerCHKDateien")->pos(), QPoint(16, 48));
    QCOMPARE(Find<QWidget>(&w, "lblAusgabeCHKDateien")->pos(), QPoint(16, 79));
    // Both options side by side.
    QRadioButton* copy = Radio(&w, "Kopieren");
    QRadioButton* move = Radio(&w, "Verschieben");
    QCOMPARE(copy->y(), move->y());
    QVERIFY(copy->geometry().right() < move->x());
  }

  void resizingGrowsOnlyTheLog() {
    TfrmMain w;
    Show(w);
    QWidget* panel = Find<QWidget>(&w, "Panel1");
    QList<QRect> before;
    const QList<QWidget*> inside = panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : inside) before += c->geometry();
    auto* memo = Find<QPlainTextEdit>(&w, "Memo1");
    const QRect memo_before = memo->geometry();

    w.resize(w.width() + 200, w.height() + 150);
    QTRY_COMPARE(memo->width(), memo_before.width() + 200);

    QCOMPARE(memo->geometry(), memo_before.adjusted(0, 0, 200, 150));
    QCOMPARE(panel->geometry(), QRect(0, 0, 736, 192));
    QCOMPARE(Find<QWidget>(&w, "ProgressBar1")->geometry(), QRect(0, 192, 736, 20));
    QCOMPARE(Find<QWidget>(&w, "ProgressBar2")->geometry(), QRect(0, 212, 736, 20));
    for (qsizetype i = 0; i < inside.size(); ++i)
      QVERIFY2(inside[i]->geometry() == before[i], qPrintable(inside[i]->objectName()));
  }

  void focusOrder() {
    TfrmMain w;
    Show(w);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QRadioButton* move = Radio(&w, "Verschieben");
    // The window starts with the focus on the selected option; Space there
    // changes nothing.
    QCOMPARE(QApplication::focusWidget(), move);
    QTest::keyClick(move, Qt::Key_Space);
    QCOMPARE(Find<TRadioGroup>(&w, "RadioGroup1")->ItemIndex(), 1);
    move->setFocus();
    QCOMPARE(QApplication::focusWidget(), move);
    const QList<QWidget*> expected = {
        Find<QWidget>(&w, "Button2"),
        Find<QWidget>(&w, "DirectoryEdit1")->focusProxy(),
        Find<QWidget>(&w, "DirectoryEdit2")->focusProxy(),
        Find<QWidget>(&w, "Memo1"),
    };
    for (QWidget* next : expected) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), next);
    }
    // And back into the options from Go, on the selected one.
    Find<QWidget>(&w, "Button2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), move);
  }

  // Each picture button shows its picture pixel for pixel: at its own size,
  // neither shrunk nor blurred, and at 150 % and 200 % (the tests of the
  // same name under QT_SCALE_FACTOR) the picture drawn for that scale.
  void picturesDrawnOneToOne() {
    TfrmMain w;
    Show(w);
    const std::pair<QToolButton*, const char*> buttons[] = {
        {Find<QToolButton>(&w, "SpeedButton1"), "flag_de"},
        {Find<QToolButton>(&w, "SpeedButton2"), "flag_uk"},
        {Find<QToolButton>(Find<QWidget>(&w, "DirectoryEdit1"), "Button"), "folder"},
        {Find<QToolButton>(Find<QWidget>(&w, "DirectoryEdit2"), "Button"), "folder"},
    };
    for (const auto& [button, picture] : buttons) {
      const QString shown = PictureShownProblem(button, QLatin1String(picture));
      QVERIFY2(shown.isEmpty(), qPrintable(shown));
      const QString scales = IconScalesProblem(button, QLatin1String(picture));
      QVERIFY2(scales.isEmpty(), qPrintable(scales));
    }
  }

  void logFollowsItsNewestLine() {
    TfrmMain w;
    Show(w);
    QScrollBar* bar = Find<QPlainTextEdit>(&w, "Memo1")->verticalScrollBar();
    for (int i = 0; i < 200; ++i) w.AppendLog("line " + std::to_string(i));
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    // Also when the user has scrolled away meanwhile.
    bar->setValue(0);
    w.AppendLog("newest");
    QCOMPARE(bar->value(), bar->maximum());
    w.ClearLog();
    QCOMPARE(LogLines(&w), QStringList());
  }

  void progressBarsShowWhatTheRunReports() {
    TfrmMain w;
    Show(w);
    auto* files = Find<QProgressBar>(&w, "ProgressBar1");
    w.ShowFiles({3, 3});
    QCOMPARE(files->maximum(), 3);
    QCOMPARE(files->value(), 3);
    w.ShowFiles({2, 5});
    QCOMPARE(files->value(), 2);
    // An empty range (a run's first step, an empty folder) is an empty bar,
    // not Qt's busy animation.
    w.ShowFiles({0, 0});
    QVERIFY(files->maximum() != 0);
    QCOMPARE(files->value(), files->minimum());

    auto* scan = Find<QProgressBar>(&w, "ProgressBar2");
    w.ShowScan({true, 1200, 1000});
    QCOMPARE(scan->maximum(), 1000);
    QCOMPARE(scan->value(), 1000);
    // Beyond the bar's int range the figures are scaled, the fraction kept.
    const qint64 big = qint64{10} << 30;
    w.ShowScan({true, big / 4, big});
    QVERIFY(scan->maximum() > 0);
    QCOMPARE(scan->value(), scan->maximum() / 4);
    w.ShowScan({false, big, big});
    QVERIFY(!scan->isVisible());
    w.ShowScan({true, 0, 10});
    QVERIFY(scan->isVisible());
  }

  void statusLineSurvivesMenuHover() {
    TfrmMain w;
    Show(w);
    w.ShowStatus("Bearbeite Datei 1 von 2");
    // What a menu item does when the pointer passes over it: hand its
    // (empty) tip to the window through the menu bar.
    Find<QAction>(&w, "Beenden2")->showStatusText(Find<QMenuBar>(&w, "MainMenu1"));
    QCOMPARE(Status(&w), QString("Bearbeite Datei 1 von 2"));
  }

  void fieldsAsTheRunReadsThem() {
    // A field holding only blanks counts as empty, and its refusal goes
    // under the old log.
    TfrmMain w;
    Show(w);
    w.AppendLog("earlier");
    SetFolders(&w, "   ", "/tmp");
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(LogLines(&w),
             (QStringList{"earlier", "Bitte gib das Verzeichnis der CHK-Dateien an !!!"}));
    Find<TDirectoryEdit>(&w, "DirectoryEdit1")->SetText(QStringLiteral("/sömewhere"));
    const orvik::RunSettings settings = w.Settings();
    QCOMPARE(settings.source, std::string("/s\xC3\xB6mewhere"));
    QCOMPARE(settings.output, std::string("/tmp"));
    QVERIFY(settings.mode == orvik::Mode::Move);
  }

  // Tab and Shift+Tab leave the read-only log, as they leave any other
  // control.
  void tabLeavesTheLog_data() {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("next");
    QTest::newRow("Tab") << int(Qt::NoModifier) << "Verschieben";
    QTest::newRow("Shift+Tab") << int(Qt::ShiftModifier) << "DirectoryEdit2";
  }

  void tabLeavesTheLog() {
    QFETCH(int, modifiers);
    QFETCH(QString, next);
    TfrmMain w;
    Show(w);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (int i = 0; i < 5; ++i) w.AppendLog("line " + std::to_string(i));
    auto* memo = Find<QPlainTextEdit>(&w, "Memo1");
    memo->setFocus();
    QCOMPARE(QApplication::focusWidget(), memo);
    const bool back = modifiers & Qt::ShiftModifier;
    QTest::keyClick(memo, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
    QWidget* expected = next == "Verschieben" ? static_cast<QWidget*>(Radio(&w, next)) : FieldEdit(&w, next);
    QCOMPARE(QApplication::focusWidget(), expected);
    QCOMPARE(LogLines(&w).size(), 5);  // and the log is as it was
  }

  // The copy/move group stays one stop of the Tab chain, on the chosen
  // option, however the flags have rebuilt its options.
  void optionsReachableByTab_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("stop");
    QTest::newRow("English") << QStringList{"en"} << "Move";
    QTest::newRow("English and back") << QStringList{"en", "de"} << "Verschieben";
    QTest::newRow("copy, then English") << QStringList{"Kopieren", "en"} << "Copy";
    QTest::newRow("English, copy, German") << QStringList{"en", "Copy", "de"} << "Kopieren";
    QTest::newRow("English twice") << QStringList{"en", "en"} << "Move";
  }

  void optionsReachableByTab() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, stop);
    TfrmMain w;
    Show(w);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (const QString& click : clicks) ClickFlagOrOption(&w, click);
    auto* go = Find<QPushButton>(&w, "Button2");
    go->setFocus();
    QTest::keyClick(go, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), Radio(&w, stop));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), go);
    // From the log, Tab goes round to the group.
    Find<QPlainTextEdit>(&w, "Memo1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Radio(&w, stop));
  }

  // Go is the window's default button: it looks it, and Enter presses it
  // from wherever the focus is (enterPressesGo).
  void goIsTheDefaultButton() {
    TfrmMain w;
    Show(w);
    QVERIFY(Find<QPushButton>(&w, "Button2")->isDefault());
  }

  // Each folder field's picker is titled with the field's label, in the
  // window's language.
  void folderPickerTitledByItsLabel_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("title");
    QTest::newRow("source, German") << "DirectoryEdit1" << false << "Wo liegen die CHK Dateien";
    QTest::newRow("output, German") << "DirectoryEdit2" << false << "Wohin sollen die Ausgabedateien";
    QTest::newRow("source, English") << "DirectoryEdit1" << true << "Directory of CHK-Files";
    QTest::newRow("output, English") << "DirectoryEdit2" << true << "Output Directory";
  }

  void folderPickerTitledByItsLabel() {
    QFETCH(QString, field);
    QFETCH(bool, english);
    QFETCH(QString, title);
    TfrmMain w;
    Show(w);
    if (english) ClickFlagOrOption(&w, "en");
    QString seen;
    QTimer::singleShot(0, &w, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) qFatal("no folder dialog");
      seen = dialog->windowTitle();
      dialog->reject();
    });
    FieldButton(&w, field)->click();
    QCOMPARE(seen, title);
  }

  // What a folder field takes from a drop, on its text or its button: a
  // folder, or the folder of dropped files. Whatever names no one folder
  // on this machine, or could only be moved, is refused and changes nothing.
  void dropOnAFolderField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("on_button");
    QTest::addColumn<QStringList>("items");  // below the fragments' folder; "://" for other URLs
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("taken");      // below it too; empty: refused
    const int all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QTest::newRow("folder") << "DirectoryEdit1" << false << QStringList{"Quelle ä"} << all << "Quelle ä";
    QTest::newRow("folder on the button") << "DirectoryEdit2" << true << QStringList{"Ziel ö"} << all << "Ziel ö";
    QTest::newRow("a fragment: its folder") << "DirectoryEdit1" << false << QStringList{"Quelle ä/A.CHK"} << all
                                            << "Quelle ä";
    QTest::newRow("fragments: their folder")
        << "DirectoryEdit1" << false << QStringList{"Quelle ä/A.CHK", "Quelle ä/Foto_ä.CHK"} << all << "Quelle ä";
    QTest::newRow("link offered only") << "DirectoryEdit2" << false << QStringList{"Ziel ö"}
                                       << int(Qt::LinkAction) << "Ziel ö";
    QTest::newRow("two folders") << "DirectoryEdit1" << false << QStringList{"Quelle ä", "Ziel ö"} << all << "";
    QTest::newRow("gone") << "DirectoryEdit1" << false << QStringList{"Quelle ä/gone"} << all << "";
    QTest::newRow("web address") << "DirectoryEdit2" << false << QStringList{"https://example.org/x"} << all << "";
    QTest::newRow("move offered only") << "DirectoryEdit1" << false << QStringList{"Quelle ä"}
                                       << int(Qt::MoveAction) << "";
  }

  void dropOnAFolderField() {
    QFETCH(QString, field);
    QFETCH(bool, on_button);
    QFETCH(QStringList, items);
    QFETCH(int, actions);
    QFETCH(QString, taken);
    Fragments folders;
    const QString root = QFileInfo(folders.Source()).absolutePath();
    TfrmMain w;
    Show(w);
    auto* edit = FieldEdit(&w, field);
    edit->setText("before");
    QWidget* target = on_button ? static_cast<QWidget*>(FieldButton(&w, field)) : edit;
    QStringList paths;
    for (const QString& item : items) paths += item.contains("://") ? item : root + "/" + item;
    std::unique_ptr<QMimeData> data(Dropped(paths));
    const QPoint at = target->rect().center();
    const auto offered = Qt::DropActions(actions);

    QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    if (taken.isEmpty()) {
      QVERIFY(!enter.isAccepted());
      QCOMPARE(edit->text(), QString("before"));
      return;
    }
    QVERIFY(enter.isAccepted());
    QVERIFY(move.isAccepted());
    QVERIFY(drop.isAccepted());
    // The file manager keeps what was dragged.
    QVERIFY(drop.dropAction() == Qt::CopyAction || drop.dropAction() == Qt::LinkAction);
    QCOMPARE(edit->text(), root + "/" + taken);
  }

  // Started with an argument, the window opens with the source field
  // filled; the output field stays empty.
  void startsWithTheFolderGiven_data() {
    QTest::addColumn<QString>("argument");  // "@" stands for the fragments' folder's parent
    QTest::addColumn<QString>("source");
    QTest::newRow("folder") << "@/Quelle ä" << "@/Quelle ä";
    QTest::newRow("folder with a closing slash") << "@/Quelle ä/" << "@/Quelle ä";
    QTest::newRow("a fragment: its folder") << "@/Quelle ä/Foto_ä.CHK" << "@/Quelle ä";
    QTest::newRow("relative") << "Quelle ä" << "@/Quelle ä";
    QTest::newRow("not there: as given") << "/no/such/FOUND.000" << "/no/such/FOUND.000";
    QTest::newRow("empty") << "" << "";
  }

  void startsWithTheFolderGiven() {
    QFETCH(QString, argument);
    QFETCH(QString, source);
    Fragments folders;
    const QString root = QFileInfo(folders.Source()).absolutePath();
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(root));
    TfrmMain w;
    w.OpenWith(QFile::encodeName(argument.replace('@', root)).toStdString());
    QDir::setCurrent(before);
    Show(w);
    QCOMPARE(Find<TDirectoryEdit>(&w, "DirectoryEdit1")->Text(), source.replace('@', root));
    QCOMPARE(Find<TDirectoryEdit>(&w, "DirectoryEdit2")->Text(), QString());
  }

  // The buttons that show only a picture have a tooltip, and the same name
  // for screen readers; the flags name their language in it, the folder
  // buttons follow the window's language.
  void pictureButtonsHaveNames_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("names");  // SpeedButton1, SpeedButton2, both folder buttons
    QTest::newRow("German") << false << QStringList{"Deutsch", "English", "Ordner wählen…", "Ordner wählen…"};
    QTest::newRow("English") << true << QStringList{"Deutsch", "English", "Choose folder…", "Choose folder…"};
  }

  void pictureButtonsHaveNames() {
    QFETCH(bool, english);
    QFETCH(QStringList, names);
    TfrmMain w;
    Show(w);
    if (english) ClickFlagOrOption(&w, "en");
    const QList<QWidget*> buttons = {Find<QWidget>(&w, "SpeedButton1"), Find<QWidget>(&w, "SpeedButton2"),
                                     FieldButton(&w, "DirectoryEdit1"), FieldButton(&w, "DirectoryEdit2")};
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      QCOMPARE(buttons[i]->toolTip(), names[i]);
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(buttons[i]);
      QVERIFY(accessible);
      QCOMPARE(accessible->text(QAccessible::Name), names[i]);
      QCOMPARE(accessible->role(), QAccessible::Button);
    }
  }

  // Options/Recognise more file types: between File and ?, off at first;
  // on, libmagic names what the rules leave unnamed (C.CHK, plain text),
  // marked as a second opinion. The option as it was when Go was pressed
  // holds for the whole run.
  void moreFileTypes() {
    if (!orvik::SecondOpinionAvailable()) QSKIP("a build without libmagic");
    Fragments folders;
    ProbeMain w;
    Show(w);
    QStringList menus;
    for (QAction* menu : Find<QMenuBar>(&w, "MainMenu1")->actions()) menus += menu->text();
    QCOMPARE(menus, (QStringList{"Datei", "Optionen", "?"}));
    auto* item = Find<QAction>(&w, "WeitereDateitypenerkennen1");
    QVERIFY(item->isCheckable());
    QVERIFY(!item->isChecked());
    QVERIFY(item->isEnabled());

    // Turned on during a run: that run goes on without it.
    SetFolders(&w, folders.Source(), folders.Output());
    OnceAfterFile(w, 1, [&] { item->trigger(); });
    Find<QPushButton>(&w, "Button2")->click();
    QCOMPARE(LogLines(&w), kGermanRun);
    QVERIFY(item->isChecked());
    QVERIFY(w.MoreFileTypes());

    // The next run asks libmagic about C.CHK, left in the source folder.
    w.during_run = nullptr;
    Find<QPushButton>(&w, "Button2")->click();
    const QStringList log = LogLines(&w);
    QCOMPARE(log.mid(2, 2), (QStringList{"1 .CHK Dateien im VZ gefunden!",
                                         " --> C.CHK als .txt identifiziert (zweite Meinung)"}));
    QCOMPARE(log.mid(5, 4), (QStringList{"Statistik", "CHK-Dateien: 1", "davon identifiziert: 1", "Quote: 100,00 %"}));
    QVERIFY(folders.OutputNames().contains("C.CHK.txt"));
    QCOMPARE(folders.SourceNames(), QStringList());

    // And off again: as before.
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!w.MoreFileTypes());
  }

  // The option outlives the window: in the user's settings by default,
  // in any settings file the window is given.
  void moreFileTypesIsRemembered() {
    if (!orvik::SecondOpinionAvailable()) QSKIP("a build without libmagic");
    QTemporaryDir dir;
    const QString file = dir.filePath("orvik.conf");
    auto opened = [&] {
      auto w = std::make_unique<TfrmMain>(nullptr, std::make_unique<SettingsPreferences>(file));
      Show(*w);
      return w;
    };
    {
      auto w = opened();
      QVERIFY(!Find<QAction>(w.get(), "WeitereDateitypenerkennen1")->isChecked());
      Find<QAction>(w.get(), "WeitereDateitypenerkennen1")->trigger();
    }
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("MoreFileTypes").toBool(), true);
    {
      auto w = opened();
      QVERIFY(Find<QAction>(w.get(), "WeitereDateitypenerkennen1")->isChecked());
      QVERIFY(w->MoreFileTypes());
      Find<QAction>(w.get(), "WeitereDateitypenerkennen1")->trigger();
    }
    QVERIFY(!opened()->MoreFileTypes());

    // The default store is the user's settings file, which ctest points at
    // a folder of the build.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty()) QSKIP("XDG_CONFIG_HOME is not set: the user's own settings are left alone");
    const QString user_file = QDir(config).filePath("Orvik/orvik.conf");
    QFile::remove(user_file);
    {
      TfrmMain w;
      QVERIFY(!w.MoreFileTypes());
      Find<QAction>(&w, "WeitereDateitypenerkennen1")->trigger();
    }
    QCOMPARE(QSettings(user_file, QSettings::IniFormat).value("MoreFileTypes").toBool(), true);
    QVERIFY(TfrmMain().MoreFileTypes());
    QFile::remove(user_file);
  }

  // libmagic that cannot be loaded (its database is missing): the run does
  // not start, and one line says why.
  void moreFileTypesWithoutItsDatabase() {
    if (!orvik::SecondOpinionAvailable()) QSKIP("a build without libmagic");
    Fragments folders;
    const QByteArray old = qgetenv("MAGIC");
    qputenv("MAGIC", QByteArray("/nonexistent/magic.mgc"));
    auto preferences = std::make_unique<orvik::gui::MemoryPreferences>();
    preferences->SetFlag(orvik::gui::kMoreFileTypes, true);
    TfrmMain w(nullptr, std::move(preferences));
    Show(w);
    SetFolders(&w, folders.Source(), folders.Output());
    Find<QPushButton>(&w, "Button2")->click();
    if (old.isNull())
      qunsetenv("MAGIC");
    else
      qputenv("MAGIC", old);
    const QStringList log = LogLines(&w);
    QCOMPARE(log.size(), 1);
    QVERIFY2(log[0].startsWith(" !! Weitere Dateitypen erkennen: libmagic lässt sich nicht laden ("), qPrintable(log[0]));
    QCOMPARE(folders.SourceNames().size(), 5);
    QCOMPARE(folders.OutputNames(), QStringList());
    QCOMPARE(Find<QPushButton>(&w, "Button2")->text(), QString("Los"));
  }

 private:
  std::unique_ptr<TfrmInfo> info_;
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
