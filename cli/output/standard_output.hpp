// Standard output goes through a buffer that keeps the system's reason when a write fails, so
// that a full disk or a closed pipe is told (or, for a pipe the reader closed, ends quietly)
// instead of being lost.
#pragma once

#include "core/exit_status.hpp"

namespace vorax::cli {

// Puts std::cout on that buffer (prepareProcess does, first in main).
void useStandardOutputBuffer();

// Flushes and closes standard output. Returns the exit status to end with: `status` when all
// was written; kBadInput with a line on standard error when a write or the close failed;
// kBrokenPipe, quietly, in place of kSuccess when the reader of a pipe went away (a run is not
// failed by it: its outputs are in place).
ExitStatus finishStandardOutput(ExitStatus status);
// Why writing standard output failed so far (EPIPE: the reader went away), or 0.
int standardOutputError();

}  // namespace vorax::cli
