#include <windows.h>

#include "console_windows.h"
#include "terminal.h"
#include "unicode.h"

namespace orvik::cli {

namespace {

Utf8Output& Stdout() {
  static Utf8Output out(GetStdHandle(STD_OUTPUT_HANDLE));
  return out;
}

Utf8Output& Stderr() {
  static Utf8Output err(GetStdHandle(STD_ERROR_HANDLE));
  return err;
}

}  // namespace

bool StderrIsTerminal() { return Stderr().to_console(); }

// Not told apart on Windows: the log and the progress keep their own streams.
bool StdoutIsStderrTerminal() { return false; }

bool UserLanguageIsGerman() { return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_GERMAN; }

// From the regional settings, not the C runtime's locale: with the UTF-8
// code page of the manifest, the system's msvcrt may not take the user's
// locale at all.
std::string DecimalSeparatorOfLocale() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
    return WideToUtf8(separator);
  return ".";
}

void WriteOut(std::string_view text) { Stdout().Write(text); }
void WriteErr(std::string_view text) { Stderr().Write(text); }

}  // namespace orvik::cli
