// orvik-cli: the recovery run in a terminal or a script.
#pragma once

#include <string>
#include <vector>

namespace orvik::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;           // every identified fragment copied or moved
inline constexpr int kExitFailures = 1;     // a read, copy or move failed
inline constexpr int kExitUsage = 2;        // bad usage, or a source folder that cannot be listed
inline constexpr int kExitInterrupted = 130;

// Runs the command line `args` (UTF-8, args[0] the program's name) and
// returns the exit status. Writes to stdout and stderr.
int Main(const std::vector<std::string>& args);

// Asks a running Main to stop after the current file (a signal handler may
// call it).
void RequestStop();

}  // namespace orvik::cli
