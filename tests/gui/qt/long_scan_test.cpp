// A long deep scan keeps the window live: a flag press and ?/Info... are
// handled from the scan's own event processing, in the middle of the scan,
// and the scan still gives the answer it gives undisturbed.

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "catalogue.h"
#include "scan.h"
#include "files.h"
#include "fixtures.h"
#include "frminfo.h"
#include "run.h"
#include "signatures.h"

namespace {

constexpr qint64 kMiB = qint64{1} << 20;
constexpr qint64 kBigSize = 384 * kMiB;

// The main window, with the scan as the run reports it: the widgets learn of
// it only when the window processes events.
class ScanProbe : public ProbeMain {
 public:
  void ShowScan(const orvik::ScanProgress& progress) override {
    scanning = progress.active;
    scan_maximum = progress.size;
    scan_position = progress.read;
    ProbeMain::ShowScan(progress);
  }
  // Within the first quarter of a scan that has read something.
  bool EarlyInScan() const {
    return scanning && scan_position > 0 && scan_position < scan_maximum / 4;
  }
  bool MidScan() const { return scanning && scan_position > 0 && scan_position < scan_maximum; }

  bool scanning = false;
  qint64 scan_maximum = 0;
  qint64 scan_position = 0;
};

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

// A compound document of kBigSize bytes, almost all of it a hole: the
// "Microsoft Excel" banner (.xls) at five eighths, "Microsoft Word" (.doc,
// lower index) near the end. The earlier chunk decides, so a scan that
// skipped or restarted part of the file would not answer .xls.
void WriteBigDocument(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  auto put = [&](qint64 at, const QByteArray& bytes) {
    if (!file.seek(at) || file.write(bytes) != bytes.size()) qFatal("cannot write the document");
  };
  put(0, QByteArray::fromHex("D0CF11E0A1B11AE1"));
  put(kBigSize / 8 * 5, "Microsoft Excel");
  put(kBigSize - 4096, "Microsoft Word");
  if (!file.resize(kBigSize)) qFatal("cannot size the document");
}

}  // namespace

class LongScanTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    orvik::SetDecimalSeparator(",");
    info_ = std::make_unique<TfrmInfo>();
    frmInfo = info_.get();
  }

  void flagAndAboutDuringALongScan() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    QVERIFY(root.mkdir("in") && root.mkdir("out"));
    const QString source = root.filePath("in"), output = root.filePath("out");
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A464946");
    WriteFile(source + "/A.CHK", jpeg);
    WriteBigDocument(source + "/BIG.CHK");
    WriteFile(source + "/Z.CHK", jpeg);

    // The answer of a scan that nothing interrupts.
    std::vector<std::string> banners;
    for (const auto& row : orvik::ConfirmedRows())
      if (row.number == 36) banners.assign(row.list.begin(), row.list.end());
    auto big = orvik::DefaultFiles().OpenRead(QFile::encodeName(source + "/BIG.CHK").toStdString());
    QVERIFY(big);
    QCOMPARE(orvik::ScanFile(*big, orvik::ScanRule(banners)), 2);  // Microsoft Excel
    big.reset();

    ScanProbe w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    SetFolders(&w, source, output);

    bool scheduled = false;
    bool flag_mid_scan = false, about_mid_scan = false, closed_mid_scan = false;
    QWidget* modal = nullptr;
    int language_in_about = -1;
    w.during_run = [&] {
      if (scheduled || !w.EarlyInScan()) return;
      scheduled = true;
      // The window handles input at most every 5 ms; waiting that long here
      // makes its very next turn, early in the scan, the one that runs them,
      // however fast the scan reads.
      const QDeadlineTimer turn(6);
      while (!turn.hasExpired()) QThread::msleep(1);
      // Both run when the scan next lets the window process events.
      QTimer::singleShot(0, &w, [&] {
        flag_mid_scan = w.MidScan();
        Find<QToolButton>(&w, "SpeedButton2")->click();
      });
      QTimer::singleShot(0, &w, [&] {
        QTimer::singleShot(0, &w, [&] {
          modal = QApplication::activeModalWidget();
          about_mid_scan = w.MidScan();
          language_in_about = orvik::Language;
          Find<QPushButton>(frmInfo, "Button1")->click();
        });
        Find<QAction>(&w, "Info2")->trigger();
        closed_mid_scan = w.MidScan();
      });
    };
    Find<QPushButton>(&w, "Button2")->click();

    QVERIFY(scheduled);
    QVERIFY(flag_mid_scan);
    QVERIFY(about_mid_scan);
    QVERIFY(closed_mid_scan);
    QCOMPARE(modal, static_cast<QWidget*>(frmInfo));
    QCOMPARE(language_in_about, 1);
    QVERIFY(!frmInfo->isVisible());

    // The switch came during BIG.CHK's scan: its line and every later one
    // are English, and every identified fragment was moved as before it.
    QCOMPARE(LogLines(&w), (QStringList{
                               "Geht los...",
                               "--------------------------",
                               "3 .CHK Dateien im VZ gefunden!",
                               " --> A.CHK als .jpg identifiziert",
                               " --> BIG.CHK identified as .xls",
                               " --> Z.CHK identified as .jpg",
                               "--------------------------",
                               "Statistic",
                               "CHK-Files3",
                               "therefor identified: 3",
                               "Quota: 100,00 %",
                               "--------------------------",
                               "End :)",
                               "I hope, i could help you!",
                           }));
    QCOMPARE(QDir(output).entryList(QDir::Files), (QStringList{"A.CHK.jpg", "BIG.CHK.xls", "Z.CHK.jpg"}));
    QVERIFY(!w.scanning);
    QVERIFY(!Find<QProgressBar>(&w, "ProgressBar2")->isVisible());
  }

 private:
  std::unique_ptr<TfrmInfo> info_;
};

QTEST_MAIN(LongScanTest)
#include "long_scan_test.moc"
