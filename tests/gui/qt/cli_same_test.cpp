// The window and orvik-cli are the same run: over copies of the same folder
// they write the same log lines and the same output files.

#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "fixtures.h"
#include "radiogroup.h"
#include "run.h"
#include "texts.h"

namespace {

// Name -> content of every file below `folder`.
QMap<QString, QByteArray> Contents(const QString& folder) {
  QMap<QString, QByteArray> files;
  // Hidden files and subfolders are included, and keys are relative to `folder`, so two outputs
  // under different temporary roots can compare equal.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    // A file that cannot be opened is left out of the map.
    if (file.open(QIODevice::ReadOnly)) files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

}  // namespace

class CliSameTest : public QObject {
  Q_OBJECT

 private slots:
  void sameLogAndFilesAsTheWindow_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("language");
    // Language 0 runs German and 1 English, for both the window and the command line.
    QTest::newRow("copy, German") << "copy" << 0;
    QTest::newRow("move, English") << "move" << 1;
  }

  void sameLogAndFilesAsTheWindow() {
    QFETCH(QString, mode);
    QFETCH(int, language);
    orvik::SetDecimalSeparator(".");  // what the command line reads under LC_ALL=C

    // Separate fixture folders, so the window's run cannot change the command line's input.
    Fragments for_window, for_cli;
    TfrmMain w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (language == 1) Find<QToolButton>(&w, "SpeedButton2")->click();
    SetFolders(&w, for_window.Source(), for_window.Output());
    const QList<QRadioButton*> options = Find<TRadioGroup>(&w, "RadioGroup1")->findChildren<QRadioButton*>();
    // The first option is copy and the second is move, in findChildren order.
    options[mode == "copy" ? 0 : 1]->click();
    Find<QPushButton>(&w, "Button2")->click();

    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(ORVIK_CLI), {mode, "--lang", language == 0 ? "de" : "en",
                                          for_cli.Source(), for_cli.Output()});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    const QStringList cli_log =
        QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

    QCOMPARE(cli_log, LogLines(&w));
    QCOMPARE(Contents(for_cli.Output()), Contents(for_window.Output()));
    // The sources must end alike too, since move mode removes identified files.
    QCOMPARE(for_cli.SourceNames(), for_window.SourceNames());
    // Two empty outputs would match trivially.
    QVERIFY(!Contents(for_cli.Output()).isEmpty());
    // Puts the shared language back to 0 for the next row.
    orvik::Language = 0;
  }
};

QTEST_MAIN(CliSameTest)
#include "cli_same_test.moc"
