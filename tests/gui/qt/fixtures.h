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
#include <vector>

#include "directoryedit.h"
#include "frmmain.h"
#include "window_fragments.h"

// A child of `window` by objectName; fails the test when it is missing.
template <typename T>
T* Find(QObject* window, const char* name) {
  T* child = window->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no child named %s", name);
  return child;
}

// The shared fragments (tests/support/window_fragments.h) in a source
// folder, beside an empty output folder.
class Fragments {
 public:
  Fragments() {
    QDir root(dir_.path());
    const QString source = QString::fromStdString(orvik::test::kWindowSourceFolder);
    const QString output = QString::fromStdString(orvik::test::kWindowOutputFolder);
    root.mkdir(source);
    root.mkdir(output);
    source_ = root.filePath(source);
    output_ = root.filePath(output);
    for (const auto& [name, bytes] : orvik::test::WindowFragments())
      Write(QString::fromStdString(name), QByteArray::fromStdString(bytes));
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

inline QStringList ToQt(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out += QString::fromStdString(line);
  return out;
}

// The log of a full German run over Fragments in move mode, and of one
// stopped after its first file.
inline const QStringList kGermanRun = ToQt(orvik::test::kWindowGermanRun);
inline const QStringList kGermanRunStoppedAfterA = ToQt(orvik::test::kWindowGermanRunStoppedAfterA);

inline const QStringList kAllMoved = ToQt(orvik::test::kWindowAllMoved);
