// orvik-cli on Windows: the command line is read as UTF-16 and handed on as
// UTF-8, output reaches a console as UTF-16 (terminal_windows.cpp), "/?"
// asks for the help, and Ctrl-C or closing the console ends the run after
// the current file.
#include <windows.h>

#include <string>
#include <vector>

#include "cli.h"
#include "console_windows.h"
#include "texts.h"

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
  // Started from Explorer, the program has a console of its own that closes
  // with it: it says what it is when given nothing to do, and keeps the
  // console open until a key is pressed, so that what it wrote can be read.
  const bool own_console = orvik::cli::ConsoleIsOwn();
  std::vector<std::string> args = orvik::cli::WithWindowsHelp(orvik::cli::Utf8Arguments());
  if (own_console && args.size() <= 1) args.push_back("--help");
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  const int status = orvik::cli::Main(args);
  if (own_console) orvik::cli::WaitForKey("\n" + std::string(orvik::Tr(orvik::Text::PressKeyToClose)));
  return status;
}
