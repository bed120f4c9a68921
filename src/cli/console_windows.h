// What a Windows console program needs to speak UTF-8 like its Linux twin.
#pragma once

#include <string>
#include <vector>

namespace orvik::cli {

// The program's arguments as UTF-8, program name first, read from the
// UTF-16 command line: main's char** arguments are in the ANSI code page,
// which turns every character outside it (a Polish name on a German
// system) into "?".
std::vector<std::string> Utf8Arguments();
// The same for a given command line, split as Windows splits it.
std::vector<std::string> Utf8ArgumentsOf(const wchar_t* command_line);

// Console output in UTF-8, so umlauts written as UTF-8 show as umlauts.
// False when the console refuses (output redirected to a file or pipe needs
// nothing: the bytes go there as written).
bool UseUtf8Console();

}  // namespace orvik::cli
