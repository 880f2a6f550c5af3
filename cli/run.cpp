#include "run.hpp"

namespace vorax::cli {

bool resolveRoutines(const Problem& problem, Library& library, std::vector<void*>& entries,
                     std::string& error) {
  entries.clear();
  for (const RoutineSpec* r : problem.routines) {
    void* entry = library.routine(r->name);
    if (!entry) {
      error = library.error();
      return false;
    }
    entries.push_back(entry);
  }
  return true;
}

RoutineRun runRoutine(const Problem& problem, const Host& host, const RoutineSpec& r, void* entry) {
  refhost::clearLogs();
  // HOST_PARFETCH answers each data set's alternative-factor switch in turn, on every call of
  // the routine.
  if (r.parFetch) refhost::setParFetchSwitches(problem.alternativeFactorSwitch, 0);
  RoutineRun run{&r, {}, {}, {}, {}, {}, host.snapshot(), {}};
  if (r.call == Call::Tau) {
    const std::int64_t n = static_cast<std::int64_t>(problem.components.size());
    reinterpret_cast<TauRoutine>(entry)(&n, host.tau());
  } else {
    const std::int64_t nset = problem.datasets;
    reinterpret_cast<NsetRoutine>(entry)(&nset);
  }
  run.after = host.snapshot();
  run.services = refhost::serviceCalls();
  run.gateCalls = refhost::gateCalls();
  run.prints = refhost::prints();
  run.parFetchCalls = refhost::parFetchCalls();
  run.unitLines = refhost::unitLines();
  return run;
}

}  // namespace vorax::cli
