// The run's message words in German and English.
#pragma once

#include <cstdint>
#include <string>

namespace orvik {

// Current language: 0 German, 1 English. Only the flag handlers write it.
extern std::int32_t Language;

// Entry 0..13 in the current language; the empty text for any other number.
std::string GetLangText(int entry);

// Reasons and operation names for the failure line that follows a per-file
// line when a copy or move did not happen. Not part of the numbered catalogue.
enum class FailedOp { Copy, Move, Read };
std::string FailureLine(FailedOp op, const std::string& name, int err);
// The line that follows the count line when the source folder cannot be listed.
std::string FolderFailureLine(const std::string& folder, int err);

}  // namespace orvik
