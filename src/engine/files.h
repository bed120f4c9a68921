// File services of a recovery run: the logic that keeps users' files safe,
// written once over the native layer `Sys` (sys.h), which makes every call
// to the system.
//
// What users rely on:
//  - Move never replaces an existing file, on one file system or across
//    two, also where the file system can neither rename without replacing
//    nor make hard links (exFAT, FAT32 through FUSE): there the target name
//    is first reserved by creating it exclusively, and the fragment renamed
//    onto that reservation; a reservation that a kill leaves is removed by
//    the next run, like a temporary file. Across file systems the fragment is copied,
//    flushed to disk and removed only once the copy is in place. Any failure
//    leaves the fragment where it was and removes only what the move created.
//  - Copy never replaces an existing output file either. An existing output
//    with the fragment's very bytes counts as done (a repeated run); one
//    that differs is left alone and the copy fails with EEXIST.
//  - A copy is written into a temporary file in the output folder and named
//    only once complete, so no half-written output file is ever left. Where
//    the file system allows, the temporary file has no name at all until
//    then, so a killed run leaves nothing; elsewhere it is named
//    ".orvik-*.tmp" and locked while written, and RemoveStaleTemps removes
//    those that no live writer holds.
//  - An output file is never hidden nor a system file (Windows), whichever
//    way it got there, so that Explorer shows it; it is read-only when the
//    fragment was (Sys::MarkOutput).
//  - Every failure comes back as an errno value or one of the reasons
//    below, so the run can say why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input_file.h"
#include "sys.h"

namespace orvik {

// Named temporary files start with this prefix and end in ".tmp", so a
// listing for fragments never mistakes one for a fragment.
inline constexpr const char* kTempPrefix = ".orvik-";

// Reasons of failure beyond the errno values: negative, so that they meet
// neither an errno value nor a native layer's own error numbers.
enum : int {
  kOutputFolderMissing = -100,  // the output folder does not exist or is not a folder
  kNoSourceFolder = -101,       // the source folder field is empty
  kNoOutputFolder = -102,       // the output folder field is empty
  kSourceFolderGone = -103,     // the source folder vanished during the run
  // A move to another volume copied the fragment but cannot remove it: it
  // is read-only (Windows refuses to delete such a file). The copy is taken
  // back and the fragment stays as it was.
  kFragmentReadOnly = -104,
};

class FileServices {
 public:
  virtual ~FileServices() = default;
  // Names (without folder) of the entries of `dir` that end in ".chk" in any
  // case, every kind of entry admitted. False, with errno set, when the
  // folder cannot be listed (an empty `dir` names no folder).
  virtual bool ListChk(const std::string& dir, std::vector<std::string>& names) = 0;
  // Opens a regular file for reading. Symbolic links are not followed; FIFOs,
  // devices, sockets and folders are refused (EINVAL, EISDIR) before they are
  // opened. Null on failure (errno set).
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  // 0 on success, otherwise an errno value or a reason above.
  virtual int Copy(const std::string& src, const std::string& dst) = 0;
  virtual int Move(const std::string& src, const std::string& dst) = 0;
  // Removes the named temporary files in `dir` that a killed run left
  // behind: those that no live writer holds locked.
  virtual void RemoveStaleTemps(const std::string& dir) = 0;
  // Whether `dir` is (still) a folder; asked when a fragment is not found,
  // to tell a vanished fragment from a vanished folder.
  virtual bool IsFolder(const std::string& dir) { return !dir.empty(); }
  // Makes `dir` a folder, with its missing parents; `created` tells whether
  // it was missing. ENOTDIR when it or a parent is something else.
  virtual int MakeFolders(const std::string& /*dir*/, bool& created) {
    created = false;
    return 0;
  }

  // What gives the front end a chance to handle input, called now and then
  // during a long operation so that the window does not freeze: every 1024
  // entries of a listing, and between the blocks of a copy or comparison
  // while more is to come (also of the copy that a move across file systems
  // makes). Returns the one it replaces.
  std::function<void()> SetHandleInput(std::function<void()> handle_input) {
    return std::exchange(handle_input_, std::move(handle_input));
  }

  // What tells a long copy or comparison to stop early (between blocks): it
  // then fails with ECANCELED, having removed what it wrote. Returns the
  // one it replaces.
  std::function<bool()> SetStopRequested(std::function<bool()> stop_requested) {
    return std::exchange(stop_requested_, std::move(stop_requested));
  }

  // What hears how far a copy of more than one block has got (also the copy
  // that a move across file systems makes): bytes written of the size, after
  // each block but the last. Returns the one it replaces.
  using CopyProgress = std::function<void(std::int64_t done, std::int64_t size)>;
  CopyProgress SetCopyProgress(CopyProgress copy_progress) {
    return std::exchange(copy_progress_, std::move(copy_progress));
  }

 protected:
  void HandleInput() const {
    if (handle_input_) handle_input_();
  }
  bool StopRequested() const { return stop_requested_ && stop_requested_(); }
  void CopyProgressed(std::int64_t done, std::int64_t size) const {
    if (copy_progress_) copy_progress_(done, size);
  }

 private:
  std::function<void()> handle_input_;
  std::function<bool()> stop_requested_;
  CopyProgress copy_progress_;
};

// The file services over a native layer.
class SysFiles : public FileServices {
 public:
  SysFiles() : SysFiles(NativeSys()) {}
  explicit SysFiles(Sys& sys) : sys_(sys) {}
  bool ListChk(const std::string& dir, std::vector<std::string>& names) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  int Copy(const std::string& src, const std::string& dst) override;
  int Move(const std::string& src, const std::string& dst) override;
  void RemoveStaleTemps(const std::string& dir) override;
  bool IsFolder(const std::string& dir) override;
  int MakeFolders(const std::string& dir, bool& created) override;

 private:
  struct Temp {
    Handle handle = kNoHandle;  // open while the file has no name
    std::string path;           // empty while the file has no name
  };
  int OpenRegular(const std::string& path, Handle& h, FileInfo& info);
  int CreateTemp(const std::string& dir, Temp& temp);
  int CreateNamedTemp(const std::string& dir, const char* suffix, Temp& temp);
  int CopyToTemp(const std::string& src, const std::string& dir, bool flush, Temp& temp,
                 FileInfo& info);
  int PlaceTemp(Temp& temp, const std::string& dst);
  void DiscardTemp(Temp& temp);
  int PlaceNoReplace(const std::string& from, const std::string& to);
  int RenameOntoReservation(const std::string& from, const std::string& to);
  void RemoveReservation(const std::string& dir, Handle note, const FileInfo& info);
  int CompareWithExisting(const std::string& src, const std::string& dst);
  int CheckFolder(const std::string& dir);
  int Explain(int err, const std::string& dir);
  Sys& sys_;
};

// The process-wide real file services.
FileServices& DefaultFiles();

// True for names ending in ".chk" in any case.
bool IsChkName(std::string_view name);
// True for the names of our named temporary files and reservation notes,
// exactly as we make them: ".orvik-<process>-<n>.tmp" and
// ".orvik-<process>-<n>-reservation.tmp".
bool IsTempName(std::string_view name);

// Named temporaries with this ending are notes of a move onto a reservation:
// they hold the reserved name and a newline.
inline constexpr const char* kReservationSuffix = "-reservation.tmp";

}  // namespace orvik
