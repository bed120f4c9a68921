// File/Exit in the middle of a run, with the application's event loop
// running as in the program: the run stops after its current file, writes
// its closing lines, then the loop ends.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "fixtures.h"

class ExitTest : public QObject {
  Q_OBJECT

 private slots:
  void exitDuringRunStopsTheRunThenEndsTheProgram() {
    orvik::SetDecimalSeparator(",");
    Fragments folders;
    ProbeMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SetFolders(&w, folders.Source(), folders.Output());

    bool exited = false;
    int events_after_exit = 0;
    w.during_run = [&] {
      if (exited) {
        ++events_after_exit;
      } else if (w.Files().done >= 1) {
        Find<QAction>(&w, "Beenden2")->trigger();
        exited = true;
      }
    };
    QStringList log_at_quit;
    connect(qApp, &QCoreApplication::aboutToQuit, this, [&] { log_at_quit = LogLines(&w); });

    QTimer::singleShot(0, Find<QPushButton>(&w, "Button2"), &QPushButton::click);
    // Returns only when the application has been told to quit and control
    // is back in this loop; a run that stopped the program early, or a
    // program that kept running, fails here.
    QCOMPARE(QApplication::exec(), 0);

    QVERIFY(exited);
    QVERIFY(!w.isVisible());
    QVERIFY(events_after_exit > 0);
    QCOMPARE(log_at_quit, kGermanRunStoppedAfterA);
    QCOMPARE(folders.OutputNames(), QStringList{"A.CHK.jpg"});
  }
};

QTEST_MAIN(ExitTest)
#include "exit_test.moc"
