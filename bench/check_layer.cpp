// The checking layer's cost: each case lays out a routine's problem with the data a host usually
// has (the `data:host` cases), and every iteration times the bare call of the library's routine
// and then the same call through libvorax_check.so with every check on, each after restoring
// the input (untimed). The layered call is the benchmark's time; `bare_us` is the bare call's
// and `ratio` the layered time over the bare one, in the same run and on the same data.
//
// Cases: CHECK_<routine>/layer/n:<components>, n = 100, 1000 and 2000, one data set.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cases.hpp"

namespace vbench {
namespace {

using Clock = std::chrono::steady_clock;
using Routine = void (*)(const std::int64_t*);

// The layer, opened beside the library the harness links: it finds that same libvorax.so.1, so
// both calls run the same code on the same host.
Routine layerRoutine(const char* name) {
  static void* layer = [] {
    void* handle = dlopen(VORAX_CHECK_LAYER_FILE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      std::fprintf(stderr, "cannot open the checking layer: %s\n", dlerror());
      std::exit(1);
    }
    return handle;
  }();
  return reinterpret_cast<Routine>(dlsym(layer, name));
}

struct LayerCase {
  const char* bench;    // the routine's name among the harness's cases
  const char* routine;  // its exported name
};
constexpr LayerCase kCases[] = {
    {"GM15_NRTL", "VORAX_GM15"},
    {"GM03I_Wilson", "VORAX_GM03I"},
    {"GM07_UNIQUAC", "VORAX_GM07"},
};

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void run(benchmark::State& state, const RoutineCases& routine, const char* exported, Index n) {
  // The problem is laid out once per case and released when the next one starts.
  static std::string current;
  static std::unique_ptr<Problem> problem;
  const std::string key = routine.name + "/" + std::to_string(n);
  if (current != key || !problem) {
    problem.reset();
    vorax::refhost::reset();
    problem = std::make_unique<Problem>();
    routine.build(*problem, Case{.n = n, .nset = 1, .hostData = true});
    current = key;
  }
  const Routine layered = layerRoutine(exported);
  const std::int64_t nset = 1;
  const double overhead = clockOverheadSeconds();
  double bareTotal = 0, layerTotal = 0;
  for (auto _ : state) {
    problem->prepare();
    const auto t0 = Clock::now();
    problem->call();
    const auto t1 = Clock::now();
    problem->prepare();
    const auto t2 = Clock::now();
    layered(&nset);
    const auto t3 = Clock::now();
    const double bare = std::max(seconds(t1 - t0) - overhead, 1e-9);
    const double layer = std::max(seconds(t3 - t2) - overhead, 1e-9);
    state.SetIterationTime(layer);
    bareTotal += bare;
    layerTotal += layer;
  }
  state.counters["bare_us"] =
      benchmark::Counter(bareTotal * 1e6 / static_cast<double>(state.iterations()));
  state.counters["ratio"] = benchmark::Counter(layerTotal / bareTotal);
}

const bool kRegistered = [] {
  for (const LayerCase& c : kCases) {
    for (const RoutineCases& r : pairRoutines()) {
      if (r.name != c.bench) continue;
      for (Index n : {100, 1000, 2000}) {
        const std::string name = "CHECK_" + r.name + "/layer/n:" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(),
                                     [&r, c, n](benchmark::State& s) { run(s, r, c.routine, n); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return true;
}();

}  // namespace
}  // namespace vbench
