// vorax_bench: the cost of every routine as the problem grows, against the memory roofline.
//
// Cases are named <ROUTINE_Model>/<variant>/n:<components>/manual_time. Run with
// --benchmark_min_time=0.05 for a full pass in a few minutes (bench/README.md).
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "cases.hpp"

namespace {

using vbench::Case;
using vbench::Gate;
using vbench::Index;
using vbench::RoutineCases;
using vbench::Shape;

constexpr Index kSizes[] = {10, 100, 500, 1000, 2000};

void registerRoutine(const RoutineCases& r) {
  switch (r.shape) {
    case Shape::PairsWithDataSets:
    case Shape::RecordsWithDataSets:
      for (Index nset : {1, 3}) {
        for (Index n : kSizes) {
          vbench::registerCase(r.name, vbench::label("nset:", nset), r.build, Case{n, nset});
        }
      }
      if (r.acceptingGateCase) {
        for (Index n : kSizes) {
          vbench::registerCase(r.name, "nset:1,gate:accept", r.build, Case{n, 1, 0, Gate::Accept});
        }
      }
      if (r.shape == Shape::PairsWithDataSets) {
        for (Index n : kSizes) {
          vbench::registerCase(r.name, "nset:1,data:host", r.build,
                               Case{.n = n, .nset = 1, .hostData = true});
        }
      }
      break;
    case Shape::TauArray:
      for (bool trace : {false, true}) {
        for (Index n : kSizes) {
          vbench::registerCase(r.name, trace ? "trace:on" : "trace:off", r.build,
                               Case{n, 1, 0, Gate::Decline, trace});
        }
      }
      for (Index n : kSizes) {
        vbench::registerCase(r.name, "trace:on,lines:counted", r.build,
                             Case{.n = n, .trace = true, .countedLines = true});
      }
      break;
    case Shape::GroupsWithDataSets:
      for (Index nset : {1, 3}) {
        for (Index groups : {10, 60}) {
          for (Index n : kSizes) {
            vbench::registerCase(r.name,
                                 vbench::label("nset:", nset) + vbench::label(",NG:", groups),
                                 r.build, Case{n, nset, groups});
          }
        }
      }
      break;
  }
}

// Times `call(k)` for k = 0 to kBatch - 1 as one manual-time iteration, `after()` running
// untimed after each batch, and reports `ns_per_call`: the cost of one call.
constexpr int kBatch = 1000;

template <class Call, class After>
void timeBatches(benchmark::State& state, Call&& call, After&& after) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < kBatch; ++k) call(k);
    const auto t1 = std::chrono::steady_clock::now();
    after();
    const double batch = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(batch);
    total += batch;
  }
  state.counters["ns_per_call"] =
      benchmark::Counter(total * 1e9 / (static_cast<double>(state.iterations()) * kBatch));
}

// What one call of a reference-host service costs, its logging included: part of every warning's
// (and every trace line's) cost in the routine cases, and the host's, not the library's. Timed
// in batches of 1000 calls; `ns_per_call` is the cost of one.
enum class Service { Gate, Print, UnitWrite, UnitWriteCounted };

void hostService(benchmark::State& state, Service service) {
  vorax::refhost::reset();
  vorax::refhost::setGateAnswers({}, 0);
  if (service == Service::UnitWriteCounted) {
    vorax::refhost::setUnitLines(vorax::refhost::UnitLines::Counted);
  }
  const char name[17] = "GM15            ";
  char line[80];
  std::memset(line, ' ', sizeof line);
  const char text[] = "      TAUIJ FOR (C6H14       ,H2O         ):  12.0252  0.0000  0.2000";
  std::memcpy(line, text, sizeof text - 1);
  const std::int64_t two = 2, one = 1, zero = 0, length = 80;
  const std::int32_t unit = 6;
  timeBatches(
      state,
      [&](int) {
        switch (service) {
          case Service::Gate:
            benchmark::DoNotOptimize(
                HOST_MSGCHECK(name, &two, &one, &zero, &zero, &zero, &one, &two));
            break;
          case Service::Print:
            HOST_MSGPRINT(&two);
            break;
          case Service::UnitWrite:
          case Service::UnitWriteCounted:
            HOST_UNITWRITE(&unit, line, &length);
            break;
        }
      },
      [] { vorax::refhost::clearLogs(); });
  vorax::refhost::reset();
}

void registerHostService(const char* name, Service service) {
  benchmark::RegisterBenchmark(name, [service](benchmark::State& s) { hostService(s, service); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

// What one call of the C library's logarithm or power costs, over 1000 independent arguments
// spread over [1, 20] (the group routines' size sums): the part of each group routine's cost that
// its exact results need as they are. Timed in batches of 1000 calls; `ns_per_call` is the cost
// of one.
enum class MathFunction { Log, Power075, Power23 };

void mathFunction(benchmark::State& state, MathFunction function) {
  static double x[kBatch], y[kBatch];
  for (int k = 0; k < kBatch; ++k) x[k] = 1 + 19 * (k + 0.5) / kBatch;
  timeBatches(
      state,
      [&](int k) {
        switch (function) {
          case MathFunction::Log:
            y[k] = std::log(x[k]);
            break;
          case MathFunction::Power075:
            y[k] = std::pow(x[k], 0.75);
            break;
          case MathFunction::Power23:
            y[k] = std::pow(x[k], 0.6666666666666666);
            break;
        }
      },
      [] { benchmark::DoNotOptimize(y); });
}

void registerMathFunction(const char* name, MathFunction function) {
  benchmark::RegisterBenchmark(name, [function](benchmark::State& s) { mathFunction(s, function); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  vbench::calibrateClock();
  for (const RoutineCases& r : vbench::pairRoutines()) registerRoutine(r);
  for (const RoutineCases& r : vbench::componentRoutines()) registerRoutine(r);
  registerHostService("host/HOST_MSGCHECK_declining", Service::Gate);
  registerHostService("host/HOST_MSGPRINT_2_records", Service::Print);
  registerHostService("host/HOST_UNITWRITE_80_characters", Service::UnitWrite);
  registerHostService("host/HOST_UNITWRITE_80_characters,lines:counted", Service::UnitWriteCounted);
  registerMathFunction("libm/log", MathFunction::Log);
  registerMathFunction("libm/pow_0.75", MathFunction::Power075);
  registerMathFunction("libm/pow_0.6666666666666666", MathFunction::Power23);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("cpu_model", cpuModel());
  benchmark::AddCustomContext("clock_overhead_ns",
                              std::to_string(vbench::clockOverheadSeconds() * 1e9));
  benchmark::RunSpecifiedBenchmarks();
  vbench::releaseProblem();
  benchmark::Shutdown();
  return 0;
}
