// UTF-8 <-> UTF-16: the engine speaks UTF-8, Windows UTF-16. Unpaired
// surrogates, which Windows allows in names, travel as their three-byte form
// (WTF-8), so every listed name opens again. The one conversion the Win32
// layer, the Windows window and the Windows command line share.
#pragma once

#include <string>
#include <string_view>

namespace orvik {

// 0, or EILSEQ for text that is not UTF-8 (WTF-8 surrogates allowed).
int Utf8ToWide(std::string_view utf8, std::wstring& wide);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace orvik
