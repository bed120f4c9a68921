/*
 * Turns error numbers into the run's failure texts. A table pairs each known errno value or
 * file-service reason with a translated text and a fixed script code, and ReasonCode and Reason
 * both search it first, falling back to a Windows or plain error number. The failure-line builders
 * join the " !! " marker, a translated lead text, a name passed through Printable and a reason, so
 * a name holding control characters cannot split the log line.
 */
#include "catalogue.h"

#include <cerrno>
#include <cstring>

#include "files.h"

namespace orvik {

namespace {

// One table row; `err` is matched by equality, so several rows may share a text and code, as
// EACCES and EPERM do.
struct ReasonOf {
  int err;
  Text text;
  const char* code;  // for scripts: never translated, never changed
};

// Every reason with a word of its own.
constexpr ReasonOf kReasons[] = {
    {EEXIST, Text::ReasonExists, "exists"},
    {ENOENT, Text::ReasonNotFound, "not-found"},
    {ENOTDIR, Text::ReasonNotDirectory, "not-a-folder"},
    {EISDIR, Text::ReasonIsDirectory, "is-a-folder"},
    {EACCES, Text::ReasonAccessDenied, "access-denied"},
    {EPERM, Text::ReasonAccessDenied, "access-denied"},
    {EROFS, Text::ReasonReadOnly, "read-only"},
    {ENOSPC, Text::ReasonDiskFull, "disk-full"},
    {ENAMETOOLONG, Text::ReasonNameTooLong, "name-too-long"},
    {EIO, Text::ReasonIoError, "io-error"},
    {EFBIG, Text::ReasonTooLarge, "too-large"},
#ifdef EDQUOT  // not in Windows' C runtimes
    {EDQUOT, Text::ReasonQuota, "quota"},
#endif
    {EILSEQ, Text::ReasonInvalidName, "invalid-name"},
    {EINVAL, Text::ReasonInvalidArgument, "invalid"},
    {EBUSY, Text::ReasonBusy, "busy"},
    {ETXTBSY, Text::ReasonBusy, "busy"},
    {EAGAIN, Text::ReasonTryAgain, "try-again"},
    {EWOULDBLOCK, Text::ReasonTryAgain, "try-again"},
    {EXDEV, Text::ReasonOtherVolume, "other-volume"},
    {EMFILE, Text::ReasonTooManyOpen, "too-many-open"},
    {ENFILE, Text::ReasonTooManyOpen, "too-many-open"},
    {ENOMEM, Text::ReasonOutOfMemory, "out-of-memory"},
    {ELOOP, Text::ReasonTooManyLinks, "too-many-links"},
    {EMLINK, Text::ReasonTooManyLinks, "too-many-links"},
    {EBADF, Text::ReasonBadHandle, "bad-handle"},
    {ENOTEMPTY, Text::ReasonNotEmpty, "not-empty"},
    {EOPNOTSUPP, Text::ReasonNotSupported, "not-supported"},
    {ENOTSUP, Text::ReasonNotSupported, "not-supported"},
    {ENOSYS, Text::ReasonNotSupported, "not-supported"},
    {ENODEV, Text::ReasonNoDevice, "no-device"},
    {ENXIO, Text::ReasonNoDevice, "no-device"},
    {ETIMEDOUT, Text::ReasonTimedOut, "timed-out"},
    {EINTR, Text::ReasonInterrupted, "interrupted"},
    {ENOLCK, Text::ReasonNoLocks, "no-locks"},
    {ECANCELED, Text::ReasonStopped, "stopped"},
#ifdef ESTALE  // not in Windows' C runtimes
    {ESTALE, Text::ReasonStale, "stale"},
#endif
    {kOutputFolderMissing, Text::ReasonOutputFolderMissing, "output-folder-missing"},
    {kNoSourceFolder, Text::ReasonNoSourceFolder, "no-source-folder"},
    {kNoOutputFolder, Text::ReasonNoOutputFolder, "no-output-folder"},
    {kSourceFolderGone, Text::ReasonNotFound, "source-folder-gone"},
    {kFragmentReadOnly, Text::ReasonFragmentReadOnly, "fragment-read-only"},
};

}  // namespace

std::string GetLangText(int entry) {
  // Any number from 0 through the value of IdentifiedAfter is cast to a Text and translated; every
  // other number gives the empty string.
  if (entry < 0 || entry > static_cast<int>(Text::IdentifiedAfter)) return {};
  return std::string(Tr(static_cast<Text>(entry)));
}

std::string ReasonCode(int err) {
  // The first matching row wins. Where EWOULDBLOCK equals EAGAIN, or ENOTSUP equals EOPNOTSUPP,
  // the later row is never reached, and both rows give the same code anyway.
  for (const ReasonOf& r : kReasons)
    if (r.err == err) return r.code;
  // Windows numbers sit at or above kWindowsErrorBase, so kWindowsErrorBase + 5 becomes
  // "windows-error-5".
  if (err >= kWindowsErrorBase) return "windows-error-" + std::to_string(err - kWindowsErrorBase);
  return "error-" + std::to_string(err);
}

std::string Reason(int err) {
  for (const ReasonOf& r : kReasons)
    if (r.err == err) return std::string(Tr(r.text));
  if (err >= kWindowsErrorBase)
    return std::string(Tr(Text::ReasonWindowsError)) + std::to_string(err - kWindowsErrorBase);
  // A reason without a text of ours: its number, and in English the
  // system's description too (the C runtime speaks English only).
  std::string reason = std::string(Tr(Text::ReasonError)) + std::to_string(err);
  if (Language != 0) reason += std::string(": ") + std::strerror(err);
  return reason;
}

std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x20 upward, except DEL, pass unchanged, and this includes every byte of a UTF-8
    // multibyte sequence, since those are all 0x80 or higher.
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      // Other control bytes become two uppercase hex digits: byte 0x1B has high nibble 1 and low
      // nibble B, giving "\x1B".
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    }
  }
  return shown;
}

std::string FailureLine(FailedOp op, const std::string& name, int err) {
  // Only Scan picks the scan text; any other op, Read included, falls through to ReadFailed.
  const Text what = op == FailedOp::Copy   ? Text::CopyFailed
                    : op == FailedOp::Move ? Text::MoveFailed
                    : op == FailedOp::Scan ? Text::ScanNotFinished
                                           : Text::ReadFailed;
  // No separator is added between the lead text and the name, and the reason follows in
  // parentheses.
  return " !! " + std::string(Tr(what)) + Printable(name) + " (" + Reason(err) + ")";
}

std::string OutputFolderFailureLine(const std::string& folder, int err) {
  return " !! " + std::string(Tr(Text::OutputNotCreated)) + Printable(folder) + " (" + Reason(err) + ")";
}

std::string MagicNotLoadedLine(const std::string& why) {
  // Here the reason is libmagic's free text rather than an error number, so it also goes through
  // Printable.
  return " !! " + std::string(Tr(Text::MoreTypesNotLoaded)) + " (" + Printable(why) + ")";
}

std::string FolderFailureLine(const std::string& folder, int err) {
  return " !! " + std::string(Tr(Text::ListFailed)) + Printable(folder) + " (" + Reason(err) + ")";
}

std::string SourceGoneLine(const std::string& folder) {
  return " !! " + std::string(Tr(Text::SourceGone)) + Printable(folder);
}

}  // namespace orvik
