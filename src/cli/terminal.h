// What the command line needs to know of the system it runs on.
#pragma once

namespace orvik::cli {

// True when stderr is a terminal, where a progress line may be redrawn.
bool StderrIsTerminal();
// True when stdout is that same terminal.
bool StdoutIsStderrTerminal();
// The user's interface language, where the system has one apart from the
// locale's variables (Windows); false elsewhere.
bool UserLanguageIsGerman();

}  // namespace orvik::cli
