// What the command line needs to know of the system it runs on.
#pragma once

#include <string>
#include <string_view>

namespace orvik::cli {

// True when stderr is a terminal, where a progress line may be redrawn.
bool StderrIsTerminal();
// True when stdout is that same terminal.
bool StdoutIsStderrTerminal();
// The user's interface language, where the system has one apart from the
// locale's variables (Windows); false elsewhere.
bool UserLanguageIsGerman();
// The user's decimal separator, as the window reads it at start.
std::string DecimalSeparatorOfLocale();

// Writes UTF-8 text to stdout or stderr at once, so a reader of a pipe
// follows the run. Lines go whole: a console shows each as one write.
void WriteOut(std::string_view text);
void WriteErr(std::string_view text);

}  // namespace orvik::cli
