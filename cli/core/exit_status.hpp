// The statuses vorax exits with, each for one way a run ends. The program returns them from
// main; `vorax check` and the Python module's check return them too.
#pragma once

namespace vorax::cli {

enum class ExitStatus : int {
  // Done, also when warnings were printed.
  kSuccess = 0,
  // With --strict: a warning was printed, or a routine changed a cell it does not write.
  kStrictFailure = 1,
  // A bad problem file or command line, a missing library or routine, a problem that does not
  // fit in memory, or an output that cannot be written (standard output included).
  kBadInput = 2,
  // Ended by a signal, as a shell reports a process a signal ends (128 + the signal's number).
  kHangUp = 129,       // SIGHUP: the terminal went away
  kInterrupted = 130,  // SIGINT
  kBrokenPipe = 141,   // SIGPIPE's status: the reader of standard output went away
  kTerminated = 143,   // SIGTERM
};

}  // namespace vorax::cli
