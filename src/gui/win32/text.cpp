#include "text.h"

#include <climits>

#include "unicode.h"

namespace orvik::win {

// The engine's conversions, so that a name with an unpaired surrogate (which
// Windows allows) reaches the engine as the same name the file services list
// and open. Text that is not UTF-8 at all shows with replacement characters.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  if (Utf8ToWide(utf8, wide) == 0 || utf8.size() > INT_MAX) return wide;
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  wide.assign(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8(std::wstring_view wide) { return WideToUtf8(wide); }

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
  return text;
}

}  // namespace orvik::win
