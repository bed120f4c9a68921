/*
 * Answers the terminal questions on POSIX systems from isatty and fstat, reads the decimal
 * separator from the environment's numeric locale, and writes text through stdio, flushing after
 * every write.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "terminal.h"

namespace orvik::cli {

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }
bool StdoutIsStderrTerminal() {
  struct stat out {}, err {};
  // Both streams must be terminals with equal device numbers; stdout and stderr on two different
  // terminals give different st_rdev values and so false.
  return ::isatty(STDOUT_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         ::fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
}
bool UserLanguageIsGerman() { return false; }

std::string DecimalSeparatorOfLocale() {
  std::string separator = ".";
  if (std::setlocale(LC_NUMERIC, "")) {
    if (const std::lconv* conv = std::localeconv(); conv && conv->decimal_point && *conv->decimal_point)
      separator = conv->decimal_point;
    // The separator is copied into a string first, because setlocale may overwrite what localeconv
    // pointed to; LC_NUMERIC is then set to C, not to whatever it was before.
    std::setlocale(LC_NUMERIC, "C");
  }
  return separator;
}

namespace {

void WriteTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void WriteOut(std::string_view text) { WriteTo(stdout, text); }
void WriteErr(std::string_view text) { WriteTo(stderr, text); }

}  // namespace orvik::cli
