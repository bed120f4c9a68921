#include <unistd.h>

#include "terminal.h"

namespace orvik::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool UserLanguageIsGerman() { return false; }

}  // namespace orvik::cli
