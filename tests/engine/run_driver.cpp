// Runs one recovery over real folders with a view that shows nothing, so a
// test can kill the process in the middle of a run.
//
//   run_driver copy|move|none SOURCE OUTPUT [STOP_AT]
//
// With STOP_AT, the process stops itself (SIGSTOP) just before its STOP_AT-th
// call of the native layer, for the test to kill it there. On-disk state
// changes only at those calls, so stopping before a random one reaches every
// state a kill at a random moment can leave, reproducibly. At the end of a
// whole run the number of calls made is printed.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fault_sys.h"
#include "files.h"
#include "headless_view.h"
#include "run.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: %s copy|move|none SOURCE OUTPUT [STOP_AT]\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  orvik::HeadlessView view(argv[2], argv[3],
                          mode == "copy"   ? orvik::Mode::Copy
                          : mode == "move" ? orvik::Mode::Move
                                           : orvik::Mode::Neither);
  orvik::test::FaultSys sys;
  const long stop_at = argc == 5 ? std::atol(argv[4]) : 0;
  sys.before = [&sys, stop_at](orvik::test::Op, const std::string&) {
    if (sys.calls == stop_at) ::raise(SIGSTOP);
  };
  orvik::SysFiles files(sys);
  orvik::RecoveryRun(view, files);
  std::printf("%ld\n", sys.calls);
  return 0;
}
