#include <windows.h>

#include "terminal.h"

namespace orvik::cli {

bool StderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// Not told apart on Windows: the log and the progress keep their own streams.
bool StdoutIsStderrTerminal() { return false; }

bool UserLanguageIsGerman() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

}  // namespace orvik::cli
