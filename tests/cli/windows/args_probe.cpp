// Writes its arguments as Utf8Arguments reads them, one a line, to stdout
// (a pipe of the test that starts it), after the console code page. Started
// in a console of its own, it keeps it open until a key is pressed there, as
// orvik-cli.exe does: tests attach to that console.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "console_windows.h"

int main() {
  _setmode(_fileno(stdout), _O_BINARY);  // "\n" as it is, not "\r\n"
  const bool own_console = orvik::cli::ConsoleIsOwn();
  const bool utf8 = orvik::cli::UseUtf8Console();
  std::printf("console %s\n", !utf8 ? "refused" : GetConsoleOutputCP() == CP_UTF8 ? "utf-8" : "other");
  for (const std::string& arg : orvik::cli::Utf8Arguments()) std::printf("%s\n", arg.c_str());
  std::fflush(stdout);
  if (own_console) orvik::cli::WaitForKey("press a key");
  return 0;
}
