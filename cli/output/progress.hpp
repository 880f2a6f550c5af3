// What vorax is doing, on standard error, for work that takes longer than a second, and only
// when standard error is a terminal (never in a pipe, a file or a test). A line of its own,
// rewritten in place and cleared when the work ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vorax::cli {

// Clears the progress line where one is on the terminal; safe in a signal handler.
void clearProgressLine() noexcept;

class Progress {
 public:
  Progress();  // shows nothing unless standard error is a terminal
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void step(std::string what);  // "running VORAX_GM15 (1 of 4)"
  void done();                  // clears the line; nothing more is shown

 private:
  void watch();

  bool enabled_ = false;
  bool stop_ = false;
  bool shown_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point start_;
  std::mutex m_;
  std::condition_variable cv_;
  std::thread watcher_;
};

}  // namespace vorax::cli
