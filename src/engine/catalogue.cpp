#include "catalogue.h"

#include <cerrno>
#include <cstring>

#include "files.h"

namespace orvik {

namespace {

struct ReasonOf {
  int err;
  Text text;
};

constexpr ReasonOf kReasons[] = {
    {EEXIST, Text::ReasonExists},         {ENOENT, Text::ReasonNotFound},
    {ENOTDIR, Text::ReasonNotDirectory},  {EISDIR, Text::ReasonIsDirectory},
    {EACCES, Text::ReasonAccessDenied},   {EPERM, Text::ReasonAccessDenied},
    {EROFS, Text::ReasonReadOnly},        {ENOSPC, Text::ReasonDiskFull},
    {ENAMETOOLONG, Text::ReasonNameTooLong}, {EIO, Text::ReasonIoError},
    {EFBIG, Text::ReasonTooLarge},
#ifdef EDQUOT  // not in Windows' C runtimes
    {EDQUOT, Text::ReasonQuota},
#endif
    {EILSEQ, Text::ReasonInvalidName},       {EINVAL, Text::ReasonInvalidArgument},
    {EBUSY, Text::ReasonBusy},               {ETXTBSY, Text::ReasonBusy},
    {EAGAIN, Text::ReasonTryAgain},          {EWOULDBLOCK, Text::ReasonTryAgain},
    {EXDEV, Text::ReasonOtherVolume},        {EMFILE, Text::ReasonTooManyOpen},
    {ENFILE, Text::ReasonTooManyOpen},       {ENOMEM, Text::ReasonOutOfMemory},
    {ELOOP, Text::ReasonTooManyLinks},       {EMLINK, Text::ReasonTooManyLinks},
    {EBADF, Text::ReasonBadHandle},          {ENOTEMPTY, Text::ReasonNotEmpty},
    {EOPNOTSUPP, Text::ReasonNotSupported},  {ENOTSUP, Text::ReasonNotSupported},
    {ENOSYS, Text::ReasonNotSupported},
    {ENODEV, Text::ReasonNoDevice},          {ENXIO, Text::ReasonNoDevice},
    {ETIMEDOUT, Text::ReasonTimedOut},       {EINTR, Text::ReasonInterrupted},
    {ENOLCK, Text::ReasonNoLocks},
#ifdef ESTALE  // not in Windows' C runtimes
    {ESTALE, Text::ReasonStale},
#endif
    {kOutputFolderMissing, Text::ReasonOutputFolderMissing},
    {kNoSourceFolder, Text::ReasonNoSourceFolder},
    {kNoOutputFolder, Text::ReasonNoOutputFolder},
    {kSourceFolderGone, Text::ReasonNotFound},
};

}  // namespace

std::string GetLangText(int entry) {
  if (entry < 0 || entry > static_cast<int>(Text::IdentifiedAfter)) return {};
  return std::string(Tr(static_cast<Text>(entry)));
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
    if (byte >= 0x20 && byte != 0x7F) {
      shown += c;
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\r') {
      shown += "\\r";
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kDigits[byte >> 4];
      shown += kDigits[byte & 0xF];
    }
  }
  return shown;
}

std::string FailureLine(FailedOp op, const std::string& name, int err) {
  const Text what = op == FailedOp::Copy   ? Text::CopyFailed
                    : op == FailedOp::Move ? Text::MoveFailed
                                           : Text::ReadFailed;
  return " !! " + std::string(Tr(what)) + Printable(name) + " (" + Reason(err) + ")";
}

std::string FolderFailureLine(const std::string& folder, int err) {
  return " !! " + std::string(Tr(Text::ListFailed)) + Printable(folder) + " (" + Reason(err) + ")";
}

std::string SourceGoneLine(const std::string& folder) {
  return " !! " + std::string(Tr(Text::SourceGone)) + Printable(folder);
}

}  // namespace orvik
