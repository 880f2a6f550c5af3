#include "output/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "core/exit_status.hpp"
#include "output/file_system.hpp"
#include "output/pending.hpp"
#include "output/progress.hpp"
#include "output/standard_output.hpp"

namespace vorax::cli {

namespace {

void writeAll(int fd, const char* text) {
  for (std::size_t left = std::strlen(text); left > 0;) {
    const ssize_t put = ::write(fd, text, left);
    if (put <= 0) return;
    text += put;
    left -= static_cast<std::size_t>(put);
  }
}

// Where the run is for a stop signal: running (a stop signal ends it), stopping (a stop signal
// is ending it, on some thread) or placing (its outputs are being put in place: a stop signal
// no longer ends it). Stopping and placing exclude each other: whichever comes first holds.
enum StopState : int { kRunning, kStopping, kPlacing };
std::atomic<int> stopState{kRunning};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onSignal(int signal) {
  int running = kRunning;
  if (!stopState.compare_exchange_strong(running, kStopping)) return;
  waitWhileMaking();
  removePending();
  clearProgressLine();
  const ExitStatus status = signal == SIGINT   ? ExitStatus::kInterrupted
                            : signal == SIGHUP ? ExitStatus::kHangUp
                                               : ExitStatus::kTerminated;
  ::_exit(static_cast<int>(status));
}

// Where no exception can pass (a destructor, a function that may not throw, another thread),
// running out of memory ends here rather than in an abort.
void onTerminate() {
  bool outOfMemory = false;
  try {
    if (const std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (...) {
  }
  removePending();
  if (outOfMemory) {
    writeAll(STDERR_FILENO, kOutOfMemoryLine);
    writeAll(STDERR_FILENO, "\n");
    ::_exit(static_cast<int>(ExitStatus::kBadInput));
  }
  std::abort();
}

}  // namespace

void beginPlacingOutputs() {
  int running = kRunning;
  if (stopState.compare_exchange_strong(running, kPlacing)) return;
  // A stop signal is ending the run on another thread, and ends the process.
  for (;;) ::pause();
}

void prepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free number is this one.
      const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (opened >= 0 && opened != fd) ::close(opened);
    }
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);  // a write past `ulimit -f` fails with EFBIG
  ::sigaction(SIGPIPE, &ignore, nullptr);  // a write to a pipe no one reads fails with EPIPE
  struct sigaction stop {};
  stop.sa_handler = onSignal;
  stop.sa_mask = stopSignals();
  // Where the handler returns (the outputs are being put in place), what it interrupted goes on.
  stop.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &stop, nullptr);
  std::set_terminate(onTerminate);
  useStandardOutputBuffer();
  newMode(0);  // the file-creation mask read while there is one thread
}

}  // namespace vorax::cli
