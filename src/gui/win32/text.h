// The engine speaks UTF-8, Windows UTF-16: the conversions between them, and
// the text table's words as the window shows them.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "texts.h"

namespace orvik::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A word of the text table in a language, for a control.
inline std::wstring Words(Text text, int language) { return Wide(Tr(text, language)); }

// A window's text, whole.
std::wstring WindowText(HWND hwnd);

}  // namespace orvik::win
