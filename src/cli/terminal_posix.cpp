#include <sys/stat.h>
#include <unistd.h>

#include "terminal.h"

namespace orvik::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StdoutIsStderrTerminal() {
  struct stat out {}, err {};
  return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}
bool UserLanguageIsGerman() { return false; }

}  // namespace orvik::cli
