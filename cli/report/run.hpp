// Running the problem's routines one after another on one filled host, as a host does while it
// prepares a problem, and keeping for each what it asked of the host and what it changed.
#pragma once

#include <string>
#include <vector>

#include "reading/host.hpp"
#include "report/loader.hpp"

namespace vorax::cli {

// The host services one routine called, in call order, with what each received.
struct RoutineRun {
  const RoutineSpec* routine;
  std::vector<refhost::ServiceCall> services;
  std::vector<refhost::GateCall> gateCalls;
  std::vector<refhost::PrintCall> prints;
  std::vector<refhost::ParFetchCall> parFetchCalls;
  std::vector<refhost::UnitLine> unitLines;
  Snapshot before;
  // After the routine: the fixed areas copied; the arrays where they lie in the host (in
  // host.arrays() order), read before the next routine runs. A second copy of every array
  // would double the memory a large problem takes.
  Snapshot after;
  std::vector<const std::int64_t*> arraysAfter;
  // Arrays the routine does not use are not copied (their `before` is empty): a checksum
  // before, and whether it differs after.
  std::vector<std::uint64_t> checksums;
  std::vector<bool> foreignChanged;
};

// Finds every routine the problem runs; false (and `error`) when one is missing.
bool resolveRoutines(const Problem& problem, Library& library, std::vector<void*>& entries,
                     std::string& error);

// Runs one routine of the problem (entered at `entry`) on the host.
RoutineRun runRoutine(const Problem& problem, const Host& host, const RoutineSpec& routine,
                      void* entry);

}  // namespace vorax::cli

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vorax::cli {

// What vorax is doing, on standard error, for work that takes longer than a second, and only
// when standard error is a terminal (never in a pipe, a file or a test). A line of its own,
// rewritten in place and cleared when the work ends.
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
