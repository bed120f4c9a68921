#pragma once
// What the main window tests share: a folder of fragments with a known
// outcome, a window that lets a test act from inside a run, and lookups by
// objectName.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "directoryedit.h"
#include "frmmain.h"

// A child of `window` by objectName; fails the test when it is missing.
template <typename T>
T* Find(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no child named %s", name);
  return child;
}

// Source and output folder side by side, both with non-ASCII names, so
// the paths make the round trip from the fields to the file system.
//
//   A.CHK        JPEG header               -> .jpg
//   B.CHK        %PDF                      -> .pdf
//   C.CHK        plain text                   not identified
//   D.CHK        RIFF/AVI, needs a deep scan -> .avi
//   Foto_ä.CHK   JPEG header               -> .jpg
class Fragments {
 public:
  Fragments() {
    QDir root(dir_.path());
    root.mkdir(QStringLiteral("Quelle ä"));
    root.mkdir(QStringLiteral("Ziel ö"));
    source_ = root.filePath(QStringLiteral("Quelle ä"));
    output_ = root.filePath(QStringLiteral("Ziel ö"));
    const QByteArray jpeg = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    Write(QStringLiteral("A.CHK"), jpeg + QByteArray(300, 'x'));
    Write(QStringLiteral("B.CHK"), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n");
    Write(QStringLiteral("C.CHK"), "hello, nothing to recognise here\n");
    Write(QStringLiteral("D.CHK"), QByteArray("RIFF\x24\x10\x00\x00", 8) + "AVI LIST" +
                                       QByteArray(600, '\0'));
    Write(QStringLiteral("Foto_ä.CHK"), jpeg);
  }

  const QString& Source() const { return source_; }
  const QString& Output() const { return output_; }
  QStringList SourceNames() const { return Names(source_); }
  QStringList OutputNames() const { return Names(output_); }

 private:
  void Write(const QString& name, const QByteArray& bytes) {
    QFile file(QDir(source_).filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      qFatal("cannot write fixture %s", qPrintable(name));
  }
  static QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir dir_;
  QString source_;
  QString output_;
};

// The main window with a hook into every event-processing point of a run,
// called whether or not the throttle lets the processing through.
class ProbeMain : public TfrmMain {
 public:
  std::function<void()> during_run;
  void HandleInput() override {
    if (during_run) during_run();
    TfrmMain::HandleInput();
  }
};

inline QStringList LogLines(QWidget* window) {
  const QString text = Find<QPlainTextEdit>(window, "Memo1")->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Runs `action` once, at the first event-processing point of a run after
// its `file`-th file (in name order).
inline void OnceAfterFile(ProbeMain& window, int file, std::function<void()> action) {
  auto done = std::make_shared<bool>(false);
  window.during_run = [&window, file, action, done] {
    if (*done || window.Files().done < file) return;
    *done = true;
    action();
  };
}

inline void SetFolders(QWidget* window, const QString& source, const QString& output) {
  Find<TDirectoryEdit>(window, "DirectoryEdit1")->SetText(source);
  Find<TDirectoryEdit>(window, "DirectoryEdit2")->SetText(output);
}

// The log of a full German run over Fragments in move mode.
inline const QStringList kGermanRun = {
    "Geht los...",
    "--------------------------",
    "5 .CHK Dateien im VZ gefunden!",
    " --> A.CHK als .jpg identifiziert",
    " --> B.CHK als .pdf identifiziert",
    " --> D.CHK als .avi identifiziert",
    " --> Foto_ä.CHK als .jpg identifiziert",
    "--------------------------",
    "Statistik",
    "CHK-Dateien: 5",
    "davon identifiziert: 4",
    "Quote: 80,00 %",
    "--------------------------",
    "Ende :)",
    "Ich hoffe, ich konnte dir helfen!",
};

inline const QStringList kAllMoved = {"A.CHK.jpg", "B.CHK.pdf", "D.CHK.avi", "Foto_ä.CHK.jpg"};
