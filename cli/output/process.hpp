// The process vorax runs in, set up so that every way out is a clean one: a run that fails,
// runs out of memory, or is interrupted (SIGINT, SIGTERM, SIGHUP when its terminal goes away)
// removes the outputs it had begun and leaves earlier outputs as they were.
#pragma once

namespace vorax::cli {

// Running out of memory, anywhere, is said in this one line (with ExitStatus::kBadInput).
inline constexpr const char* kOutOfMemoryLine =
    "vorax: out of memory: this problem needs more memory than this process may use";

// Done first in main: standard input, output and error open (on /dev/null where one was
// closed, so that no file vorax opens takes its number), file-size limits reported as EFBIG
// rather than ending the process, a closed pipe as EPIPE, SIGINT, SIGTERM and SIGHUP removing the
// outputs in progress (and the progress line), and running out of memory where no exception can
// pass (a destructor, a thread) told in one line. std::cout is put on a buffer of standard output
// that keeps the reason of a failed write.
void prepareProcess();

// The run is done and its outputs are complete under their temporary names: from here on they
// are put in place, and a stop signal no longer ends the run, which ends with the status it
// would have had. So a run that a stop signal ended (130, 143, 129) has put no output in place,
// and a run that ended otherwise has put all of them. Should a stop signal be ending the run on
// another thread, this waits for the end.
void beginPlacingOutputs();

}  // namespace vorax::cli
