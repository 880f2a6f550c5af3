/*
 * A watcher thread redraws one status line from text handed over under a mutex, while a lock-free
 * atomic flag tells a signal handler whether there is a line to erase.
 */
#include "output/progress.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace vorax::cli {

namespace {

// Whether a progress line is on the terminal now, for a signal that ends the run to clear it.
std::atomic<bool> lineShown{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void clearProgressLine() noexcept {
  // Uses write because stdio is not safe in a signal handler.
  if (lineShown.exchange(false)) {
    static constexpr char kClear[] = "\r\033[K";
    [[maybe_unused]] const ssize_t put = ::write(STDERR_FILENO, kClear, sizeof kClear - 1);
  }
}

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {
  start_ = std::chrono::steady_clock::now();
  if (enabled_) watcher_ = std::thread([this] { watch(); });
}

Progress::~Progress() { done(); }

void Progress::step(std::string what) {
  if (!enabled_) return;
  const std::lock_guard<std::mutex> lock(m_);
  what_ = std::move(what);
}

void Progress::done() {
  if (!enabled_) return;
  {
    // Set under the mutex, or the watcher could test stop_, miss the notify and sleep out its
    // wait.
    const std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  if (shown_) std::fputs("\r\033[K", stderr);
  shown_ = false;
  lineShown = false;
  // A later call, such as the destructor's, returns at once.
  enabled_ = false;
}

void Progress::watch() {
  using namespace std::chrono_literals;
  std::unique_lock<std::mutex> lock(m_);
  // Quiet for the first second: short work shows nothing.
  if (cv_.wait_for(lock, 1s, [this] { return stop_; })) return;
  while (!stop_) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
    std::fprintf(stderr, "\r\033[Kvorax: %s (%lld s)", what_.c_str(),
                 static_cast<long long>(seconds.count()));
    std::fflush(stderr);
    shown_ = true;
    lineShown = true;
    // Waiting releases the mutex, so step() can get in; its text shows at the next redraw, up to
    // about 500 ms later.
    cv_.wait_for(lock, 500ms, [this] { return stop_; });
  }
}

}  // namespace vorax::cli
