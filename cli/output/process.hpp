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

}  // namespace vorax::cli
