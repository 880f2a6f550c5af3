// The benchmark harness: problem life cycle, the timed loop and the roofline pass.
#include "harness.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

namespace vbench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double gClockOverhead = 0;

// The problem of the case the framework is running. The framework calls a case's function
// several times while it settles the iteration count; the problem is laid out only once.
struct Current {
  std::string key;
  std::unique_ptr<Problem> problem;
};
Current& current() {
  static Current c;
  return c;
}

Problem& problemFor(const std::string& key, const Builder& build, const Case& c) {
  Current& cur = current();
  if (cur.key != key || !cur.problem) {
    releaseProblem();
    cur.problem = std::make_unique<Problem>();
    build(*cur.problem, c);
    cur.key = key;
  }
  return *cur.problem;
}

// A zero the compiler cannot see through: the roofline pass adds it and stores it, so neither
// the read-and-write-back nor the store can be folded away.
volatile std::int64_t gOpaqueZero = 0;

void runCase(benchmark::State& state, const std::string& key, const Builder& build, const Case& c) {
  Problem& p = problemFor(key, build, c);
  double routineTotal = 0;
  double baselineTotal = 0;
  std::size_t gateCalls = 0;
  std::size_t prints = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    p.prepare();
    const auto t0 = Clock::now();
    p.call();
    const auto t1 = Clock::now();
    const double routine = std::max(seconds(t1 - t0) - gClockOverhead, 1e-9);
    state.SetIterationTime(routine);
    routineTotal += routine;
    gateCalls = vorax::refhost::gateCalls().size();
    prints = vorax::refhost::prints().size();
    lines = vorax::refhost::unitLineCount();

    p.prepare();
    const auto b0 = Clock::now();
    p.roofline();
    const auto b1 = Clock::now();
    baselineTotal += std::max(seconds(b1 - b0) - gClockOverhead, 1e-9);
  }
  const double iterations = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(p.bytes());
  state.counters["baseline_us"] = benchmark::Counter(baselineTotal * 1e6 / iterations);
  state.counters["ratio"] = benchmark::Counter(routineTotal / baselineTotal);
  state.counters["bytes"] = benchmark::Counter(bytes);
  state.counters["bytes_per_second"] =
      benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["gate_calls"] = benchmark::Counter(static_cast<double>(gateCalls));
  state.counters["prints"] = benchmark::Counter(static_cast<double>(prints));
  state.counters["trace_lines"] = benchmark::Counter(static_cast<double>(lines));
}

}  // namespace

void Problem::touches(std::int64_t* first, std::size_t cells, Access access) {
  if (cells == 0) return;
  regions_.push_back({first, cells, access});
  sorted_ = false;
}

void Problem::changesInPlace(std::int64_t* first, std::size_t cells) {
  saved_.push_back({first, std::vector<std::int64_t>(first, first + cells)});
}

void Problem::prepare() {
  for (const Saved& s : saved_) {
    std::memcpy(s.first, s.input.data(), s.input.size() * sizeof(std::int64_t));
  }
  vorax::refhost::clearLogs();
  if (beforeEachCall) beforeEachCall();
}

std::size_t Problem::bytes() const {
  std::size_t cells = 0;
  for (const Region& r : regions_) cells += r.cells;
  return cells * sizeof(std::int64_t);
}

// One pass over the problem's footprint in address order: every cell the routine reads is
// summed, every cell it writes is stored, every cell it does both to is read and written back.
// Integer arithmetic, so the sums vectorise as a memory-bound pass should.
void Problem::roofline() const {
  if (!sorted_) {
    ordered_ = regions_;
    std::sort(ordered_.begin(), ordered_.end(),
              [](const Region& a, const Region& b) { return a.first < b.first; });
    sorted_ = true;
  }
  const std::int64_t zero = gOpaqueZero;
  std::int64_t sum = 0;
  for (const Region& r : ordered_) {
    std::int64_t* const first = r.first;
    const std::size_t cells = r.cells;
    switch (r.access) {
      case Access::Read:
        for (std::size_t k = 0; k < cells; ++k) sum += first[k];
        break;
      case Access::Write:
        for (std::size_t k = 0; k < cells; ++k) first[k] = zero;
        break;
      case Access::ReadWrite:
        for (std::size_t k = 0; k < cells; ++k) first[k] += zero;
        break;
    }
  }
  benchmark::DoNotOptimize(sum);
  benchmark::ClobberMemory();
}

void registerCase(const std::string& routine, const std::string& variant, const Builder& build,
                  const Case& c) {
  const std::string key = routine + "/" + variant + "/n:" + std::to_string(c.n);
  benchmark::RegisterBenchmark(
      key.c_str(), [key, build, c](benchmark::State& state) { runCase(state, key, build, c); })
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

void releaseProblem() {
  Current& cur = current();
  cur.problem.reset();
  cur.key.clear();
  vorax::refhost::reset();
}

void calibrateClock() {
  double best = 1;
  for (int k = 0; k < 2000; ++k) {
    const auto t0 = Clock::now();
    const auto t1 = Clock::now();
    best = std::min(best, seconds(t1 - t0));
  }
  gClockOverhead = best;
}

double clockOverheadSeconds() { return gClockOverhead; }

std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
  // splitmix64's finaliser over a running combination of the indices.
  auto mix = [](std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
  };
  return mix(mix(mix(mix(a) ^ b) ^ c) ^ d);
}

Block setComponents(Index n, const std::function<std::string(Index)>& formula,
                    Index formulaCopies) {
  constexpr Index kIdCells = VORAX_CLOC_IDENTIFIERS_CELLS;
  constexpr Index kFormulaCells = VORAX_CLOC_FORMULAS_CELLS;
  const Block ids = vorax::refhost::placeComponentData(VORAX_CLOC_IDENTIFIERS_SLOT,
                                                       static_cast<std::size_t>(kIdCells * n));
  const Block formulas = vorax::refhost::placeComponentData(
      VORAX_CLOC_FORMULAS_SLOT, static_cast<std::size_t>(kFormulaCells * n * formulaCopies));
  for (Index i = 1; i <= n; ++i) {
    vorax::refhost::putText(ids, vorax::refhost::componentElement(kIdCells, n, 1, i, 1),
                            label("C", i), kIdCells);
    const std::string f = formula ? formula(i) : std::string();
    for (Index copy = 0; copy < formulaCopies; ++copy) {
      vorax::refhost::putText(formulas,
                              vorax::refhost::componentElement(kFormulaCells, n, 1, i, copy + 1), f,
                              kFormulaCells);
    }
  }
  vorax::refhost::setComponentCount(n);
  return formulas;
}

std::string label(std::string_view prefix, Index value) {
  std::string s(prefix);
  s += std::to_string(value);
  return s;
}

void scriptGate(const Case& c) {
  vorax::refhost::setGateAnswers({}, c.gate == Gate::Accept ? 1 : 0);
}

}  // namespace vbench
