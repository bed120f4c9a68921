// Runs one recovery over real folders with a view that shows nothing, so a
// test can kill the process in the middle of a run.
//
//   run_driver copy|move|none SOURCE OUTPUT [STOP_AT]
//
// With STOP_AT, the process stops itself just before its STOP_AT-th call of
// the native layer, for the test to kill it there: with SIGSTOP, or on
// Windows by printing "stopped" and waiting for TerminateProcess. On-disk
// state changes only at those calls, so stopping before a random one reaches
// every state a kill at a random moment can leave, reproducibly. At the end
// of a whole run the number of calls made is printed.
#ifdef _WIN32
#include <windows.h>

#include "console_windows.h"
#else
#include <signal.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fault_sys.h"
#include "files.h"
#include "headless_view.h"
#include "run.h"

namespace {

void StopHere() {
#ifdef _WIN32
  std::printf("stopped\n");
  std::fflush(stdout);
  Sleep(INFINITE);
#else
  ::raise(SIGSTOP);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // The folders as UTF-8, whatever the ANSI code page.
  std::vector<std::string> args = orvik::cli::Utf8Arguments();
#else
  std::vector<std::string> args(argv, argv + argc);
#endif
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s copy|move|none SOURCE OUTPUT [STOP_AT]\n", argv[0]);
    return 2;
  }
  const std::string mode = args[1];
  orvik::test::HeadlessView view(args[2], args[3],
                          mode == "copy"   ? orvik::Mode::Copy
                          : mode == "move" ? orvik::Mode::Move
                                           : orvik::Mode::Neither);
  orvik::test::FaultSys sys;
  const long stop_at = argc == 5 ? std::atol(args[4].c_str()) : 0;
  sys.before = [&sys, stop_at](orvik::test::Op, const std::string&) {
    if (sys.calls == stop_at) StopHere();
  };
  orvik::SysFiles files(sys);
  orvik::RecoveryRun(view, files);
  std::printf("%ld\n", sys.calls);
  return 0;
}
