// The run's message catalogue and its failure lines, over the text table.
#pragma once

#include <string>
#include <string_view>

#include "sys.h"
#include "texts.h"

namespace orvik {

// Entry 0..13 of the run's catalogue in the current language; the empty
// text for any other number.
std::string GetLangText(int entry);

// The line that follows a per-file line when reading the fragment, or its
// copy or move, did not happen: " !! ", the operation, the name and the
// reason, in the current language.
enum class FailedOp { Copy, Move, Read, Scan };
// `err` is an errno value, one of the file services' own reasons (files.h),
// or kWindowsErrorBase plus a Windows error number that has no errno
// equivalent; such a reason is named "Windows error N".
std::string FailureLine(FailedOp op, const std::string& name, int err);
// The line that follows the count line when the source folder cannot be listed.
std::string FolderFailureLine(const std::string& folder, int err);
// The line that ends a run before its first fragment when the missing
// output folder cannot be made.
std::string OutputFolderFailureLine(const std::string& folder, int err);
// The line that ends a run whose source folder vanished during it.
std::string SourceGoneLine(const std::string& folder);
// " !! Recognise more file types: cannot load libmagic (why)": libmagic's own
// words for why its database did not load.
std::string MagicNotLoadedLine(const std::string& why);

// A name or path as a log line shows it: control characters (a newline
// would split the line) in a visible escaped form, "\n", "\t", "\r" or
// "\xNN"; everything else as it is.
std::string Printable(std::string_view text);

// A fixed, untranslated code for a reason, for scripts: "access-denied",
// "not-found", "disk-full"..., "windows-error-N" or "error-N".
std::string ReasonCode(int err);

// The reason for an errno value, in the current language; an unknown one is
// given with its number and the system's own description.
std::string Reason(int err);

}  // namespace orvik
