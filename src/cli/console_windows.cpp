#include "console_windows.h"

#include <windows.h>
// windows.h first: shellapi.h relies on its types.
#include <shellapi.h>

#include "unicode.h"

namespace orvik::cli {

std::vector<std::string> Utf8ArgumentsOf(const wchar_t* command_line) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(command_line, &count);
  if (!argv) return args;
  for (int i = 0; i < count; ++i) args.push_back(WideToUtf8(argv[i]));
  LocalFree(argv);
  return args;
}

std::vector<std::string> Utf8Arguments() { return Utf8ArgumentsOf(GetCommandLineW()); }

bool UseUtf8Console() { return SetConsoleOutputCP(CP_UTF8) != 0; }

}  // namespace orvik::cli
