// vorax_floor: the least `vorax run` does with a problem file, and so the least time it can take.
//
//     vorax_floor [--library PATH] [--phases] [--digest] PROBLEM
//
// It reads and checks the file as `vorax run` does, fills the reference host from it, and calls
// every routine the problem runs, in order, on that one host: the same code as the command line
// for each of these steps. It keeps nothing of what the routines do and reports nothing: the
// gate is answered as the problem's host says, and its calls, the printed warnings and the
// trace lines are taken and dropped (each trace line is still read, byte by byte). No copy of
// an array is taken before a routine, none is compared after, nothing is classified or written.
// What a run spends beyond this program's time is the cost of observing and reporting.
//
// --phases prints each step's wall-clock time to standard error; --digest prints a hash of
// every host array after the host is filled and again after the last routine, so that two
// builds can be shown to fill the host and to leave it alike (`diff` of the two outputs).
// Exit status 0, or 2 (with one line) for a bad file, a missing library or routine, or too
// little memory. Built with -DVORAX_BUILD_BENCH=ON beside the command line; end_to_end.py
// times it beside `vorax check` and `vorax run` (its --floor option).
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "reading/load.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"
#include "run/run.hpp"

namespace {

using namespace vorax::cli;
namespace refhost = vorax::refhost;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string library = VORAX_FLOOR_LIBRARY;
  std::string problem;
  bool phases = false;
  bool digest = false;
};

// FNV-1a of a whole array's bits.
std::uint64_t digestOf(const refhost::Block& b) {
  std::uint64_t h = 14695981039346656037ULL;
  const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
  for (std::size_t k = 0; k < b.size() * sizeof(std::int64_t); ++k) {
    h = (h ^ bytes[k]) * 1099511628211ULL;
  }
  return h;
}

void printDigests(const FilledHost& host, const char* when) {
  for (const PlacedArray& p : host.arrays()) {
    std::printf("%s %.*s slot %" PRId64 " cells %zu digest %016" PRIx64 "\n", when,
                static_cast<int>(p.routine->code.size()), p.routine->code.data(), p.array->slot,
                p.block.size(), digestOf(p.block));
  }
}

class Phases {
 public:
  explicit Phases(bool on) : on_(on), last_(Clock::now()) {}
  void done(const std::string& what) {
    const Clock::time_point now = Clock::now();
    if (on_) {
      std::fprintf(stderr, "%-24s %8.3f s\n", what.c_str(),
                   std::chrono::duration<double>(now - last_).count());
    }
    last_ = now;
  }

 private:
  bool on_;
  Clock::time_point last_;
};

int usage() {
  std::fprintf(stderr, "usage: vorax_floor [--library PATH] [--phases] [--digest] PROBLEM\n");
  return 2;
}

int floorRun(const Options& o) {
  const Clock::time_point start = Clock::now();
  Phases phases(o.phases);
  LoadResult read = loadProblemFile(o.problem, ReadOptions{});
  for (const std::string& e : read.errorLines()) std::fprintf(stderr, "%s\n", e.c_str());
  if (!read.ok) return 2;
  Problem problem = std::move(read.problem);
  phases.done("reading the file");

  Library library(o.library);
  std::vector<void*> entries;
  std::string error = library.error();
  if (!library.loaded() || !resolveRoutines(problem, library, entries, error)) {
    std::fprintf(stderr, "vorax_floor: %s\n", error.c_str());
    return 2;
  }
  phases.done("loading the library");

  const FilledHost host(problem, refhost::Mode::Plain);
  problem.releaseGivenValues();
  phases.done("filling the host");
  if (o.digest) {
    printDigests(host, "filled");
    phases.done("hashing the arrays");
  }

  // What the library says is received and let go.
  refhost::setPrintLog(refhost::PrintLog::SinkOnly);
  refhost::setGateSink([](const refhost::GateCall&) {});
  refhost::setServiceSink([](const char*, std::size_t) {});
  refhost::setUnitLines(refhost::UnitLines::Counted);
  for (std::size_t k = 0; k < problem.routines.size(); ++k) {
    const RoutineSpec& r = *problem.routines[k];
    refhost::clearLogs();
    if (r.parFetch) refhost::setParFetchSwitches(problem.alternativeFactorSwitch, 0);
    if (r.call == Call::Tau) {
      const auto n = static_cast<std::int64_t>(problem.components.size());
      reinterpret_cast<TauRoutine>(entries[k])(&n, host.tau());
    } else {
      const std::int64_t nset = problem.datasets;
      reinterpret_cast<NsetRoutine>(entries[k])(&nset);
    }
    phases.done(std::string(r.name));
  }
  if (o.digest) printDigests(host, "after");
  if (o.phases) {
    std::fprintf(stderr, "%-24s %8.3f s\n", "in all",
                 std::chrono::duration<double>(Clock::now() - start).count());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    if (arg == "--phases") {
      o.phases = true;
    } else if (arg == "--digest") {
      o.digest = true;
    } else if (arg == "--library" && k + 1 < argc) {
      o.library = argv[++k];
    } else if (arg.rfind("--", 0) == 0 || !o.problem.empty()) {
      return usage();
    } else {
      o.problem = arg;
    }
  }
  if (o.problem.empty()) return usage();
  try {
    return floorRun(o);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "vorax_floor: out of memory\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorax_floor: %s\n", e.what());
  }
  return 2;
}
