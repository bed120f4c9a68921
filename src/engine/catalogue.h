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
enum class FailedOp { Copy, Move };
// `err` is an errno value, or kWindowsErrorBase plus a Windows error number
// that has no errno equivalent; such a reason is named "Windows error N".
inline constexpr int kWindowsErrorBase = 1 << 16;
std::string FailureLine(FailedOp op, const std::string& name, int err);

}  // namespace orvik
