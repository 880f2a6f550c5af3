// Running the problem's routines one after another on one filled host, as a host does while it
// prepares a problem, and keeping for each what it asked of the host and what it changed.
#pragma once

#include <string>
#include <vector>

#include "host.hpp"
#include "loader.hpp"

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
  Snapshot after;
};

// Finds every routine the problem runs; false (and `error`) when one is missing.
bool resolveRoutines(const Problem& problem, Library& library, std::vector<void*>& entries,
                     std::string& error);

// Runs one routine of the problem (entered at `entry`) on the host.
RoutineRun runRoutine(const Problem& problem, const Host& host, const RoutineSpec& routine,
                      void* entry);

}  // namespace vorax::cli
