#include "report/run.hpp"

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

// FNV-1a over the array's cells: any change of a cell changes it (but for a vanishing chance).
std::uint64_t checksum(const refhost::Block& block) {
  std::uint64_t h = 14695981039346656037ULL;
  const std::int64_t* cells = block.data();
  for (std::size_t k = 0; k < block.size(); ++k) {
    h ^= static_cast<std::uint64_t>(cells[k]);
    h *= 1099511628211ULL;
  }
  return h;
}

RoutineRun runRoutine(const Problem& problem, const Host& host, const RoutineSpec& r, void* entry) {
  refhost::clearLogs();
  // HOST_PARFETCH answers each data set's alternative-factor switch in turn, on every call of
  // the routine.
  if (r.parFetch) refhost::setParFetchSwitches(problem.alternativeFactorSwitch, 0);
  RoutineRun run{&r, {}, {}, {}, {}, {}, host.snapshot(false), {}, {}, {}, {}};
  // The routine's own arrays are copied, cell for cell; of the others (arrays of the other
  // routines of the problem) only a checksum is kept, which tells whether the routine wrote
  // into them, at a fraction of the memory.
  const auto& arrays = host.arrays();
  run.before.arrays.resize(arrays.size());
  run.checksums.assign(arrays.size(), 0);
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    bool own = false;
    for (const ArraySpec& a : r.arrays) own = own || host.find(a) == &arrays[k];
    if (own) {
      run.before.arrays[k] = arrays[k].block.cells();
    } else {
      run.checksums[k] = checksum(arrays[k].block);
    }
  }
  if (r.call == Call::Tau) {
    const std::int64_t n = static_cast<std::int64_t>(problem.components.size());
    reinterpret_cast<TauRoutine>(entry)(&n, host.tau());
  } else {
    const std::int64_t nset = problem.datasets;
    reinterpret_cast<NsetRoutine>(entry)(&nset);
  }
  run.after = host.snapshot(false);
  run.foreignChanged.assign(arrays.size(), false);
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    run.arraysAfter.push_back(arrays[k].block.data());
    if (run.before.arrays[k].empty() && arrays[k].block.size() > 0) {
      run.foreignChanged[k] = checksum(arrays[k].block) != run.checksums[k];
    }
  }
  run.services = refhost::serviceCalls();
  run.gateCalls = refhost::gateCalls();
  run.prints = refhost::prints();
  run.parFetchCalls = refhost::parFetchCalls();
  run.unitLines = refhost::unitLines();
  return run;
}

}  // namespace vorax::cli

#include <unistd.h>

#include <cstdio>

namespace vorax::cli {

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
    const std::lock_guard<std::mutex> lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (watcher_.joinable()) watcher_.join();
  if (shown_) std::fputs("\r\033[K", stderr);
  shown_ = false;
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
    cv_.wait_for(lock, 500ms, [this] { return stop_; });
  }
}

}  // namespace vorax::cli
