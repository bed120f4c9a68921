// orvik-cli on Linux: arguments are bytes already, signals end the run early.
#include <signal.h>

#include <string>
#include <vector>

#include "cli.h"

namespace {

void OnSignal(int) {
  orvik::cli::RequestStop();
  // A second Ctrl-C ends the program at once; what is written is always
  // whole files, so nothing half-written is left either way.
  struct sigaction dflt = {};
  dflt.sa_handler = SIG_DFL;
  sigaction(SIGINT, &dflt, nullptr);
  sigaction(SIGTERM, &dflt, nullptr);
}

}  // namespace

int main(int argc, char* argv[]) {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return orvik::cli::Main(std::vector<std::string>(argv, argv + argc));
}
