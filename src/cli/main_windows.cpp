// orvik-cli on Windows: the command line is read as UTF-16 and handed on as
// UTF-8, the console speaks UTF-8, and Ctrl-C or closing the console ends
// the run after the current file.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "cli.h"
#include "console_windows.h"

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      orvik::cli::RequestStop();
      // A second Ctrl-C ends the program at once; output files are always
      // whole, so nothing half-written is left either way.
      SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int main() {
  // Lines end in "\n" as on Linux, so scripts and comparisons see the same bytes.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  orvik::cli::UseUtf8Console();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  return orvik::cli::Main(orvik::cli::Utf8Arguments());
}
