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
    {kOutputFolderMissing, Text::ReasonOutputFolderMissing},
    {kNoSourceFolder, Text::ReasonNoSourceFolder},
    {kNoOutputFolder, Text::ReasonNoOutputFolder},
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
  return std::string(Tr(Text::ReasonError)) + std::to_string(err) + ": " + std::strerror(err);
}

std::string FailureLine(FailedOp op, const std::string& name, int err) {
  const Text what = op == FailedOp::Copy   ? Text::CopyFailed
                    : op == FailedOp::Move ? Text::MoveFailed
                                           : Text::ReadFailed;
  return " !! " + std::string(Tr(what)) + name + " (" + Reason(err) + ")";
}

std::string FolderFailureLine(const std::string& folder, int err) {
  return " !! " + std::string(Tr(Text::ListFailed)) + folder + " (" + Reason(err) + ")";
}

}  // namespace orvik
