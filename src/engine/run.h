// The recovery run: what pressing Go does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "files.h"

namespace orvik {

// What the run reads from and writes to the main window. Reads happen at the
// moment a value is needed; the run caches none of them.
class RunView {
 public:
  virtual ~RunView() = default;
  virtual std::string SourceFolder() = 0;  // DirectoryEdit1, as it stands
  virtual std::string OutputFolder() = 0;  // DirectoryEdit2, as it stands
  virtual int Mode() = 0;                  // RadioGroup1: 0 copy, 1 move, else neither

  virtual void ClearLog() = 0;
  virtual void AppendLog(const std::string& line) = 0;
  virtual void SetStatus(const std::string& text) = 0;

  // ProgressBar1. The bar keeps its position within its range: a position
  // above the maximum is stored as the maximum, and FilePosition returns what
  // was stored.
  virtual void SetFileMinimum(int value) = 0;
  virtual void SetFileMaximum(int value) = 0;
  virtual void SetFilePosition(int value) = 0;
  virtual int FilePosition() = 0;

  // ProgressBar2, driven by deep scans.
  virtual void SetScanRange(int minimum, int maximum) = 0;
  virtual void SetScanPosition(int value) = 0;
  virtual void SetScanVisible(bool visible) = 0;

  // Let the window handle pending events (repaint, input). A view may skip
  // calls that come very soon after the last one.
  virtual void ProcessEvents() = 0;
};

// The file being examined; open only inside ProcessChkFile.
extern std::unique_ptr<InputFile> CurFile;

// Decimal separator of the percentage; the application sets it once at start
// from the user's regional settings. "." until then.
void SetDecimalSeparator(std::string separator);
// The percentage with two decimals, rounded to nearest, and the separator.
std::string FormatPercent(double value);

// One fragment: identify it and copy or move it. 1 when identified, else 0.
std::int32_t ProcessChkFile(RunView& view, FileServices& files, const std::string& name);

// The whole run over the source folder.
void RecoveryRun(RunView& view, FileServices& files);

}  // namespace orvik
