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
  double floorTotal[2] = {0, 0};  // the walk without and with the prefetch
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

    if (p.hasDefinitionOrder()) {
      for (int prefetch = 0; prefetch < 2; ++prefetch) {
        p.prepare();
        const auto f0 = Clock::now();
        p.definitionOrderFloor(prefetch == 1);
        const auto f1 = Clock::now();
        floorTotal[prefetch] += std::max(seconds(f1 - f0) - gClockOverhead, 1e-9);
      }
    }
  }
  const double iterations = static_cast<double>(state.iterations());
  const double bytes = static_cast<double>(p.bytes());
  state.counters["baseline_us"] = benchmark::Counter(baselineTotal * 1e6 / iterations);
  state.counters["ratio"] = benchmark::Counter(routineTotal / baselineTotal);
  if (p.hasDefinitionOrder()) {
    // The floor is the least the order allows: the faster of the two walks.
    const double floor = std::min(floorTotal[0], floorTotal[1]);
    state.counters["order_us"] = benchmark::Counter(floor * 1e6 / iterations);
    state.counters["order_ratio"] = benchmark::Counter(routineTotal / floor);
    state.counters["order_prefetched"] =
        benchmark::Counter(floorTotal[1] < floorTotal[0] ? 1.0 : 0.0);
  }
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
// Integer arithmetic, so the sums vectorise as a memory-bound pass should. With `skipWalked`, the
// pair arrays of the definition-order walks are left out (the floor walks them its own way).
void Problem::roofline() const { sequentialPass(false); }

void Problem::sequentialPass(bool skipWalked) const {
  if (!sorted_) {
    ordered_ = regions_;
    std::sort(ordered_.begin(), ordered_.end(),
              [](const Region& a, const Region& b) { return a.first < b.first; });
    sorted_ = true;
  }
  const std::int64_t zero = gOpaqueZero;
  std::int64_t sum = 0;
  for (const Region& r : ordered_) {
    if (skipWalked && walked(r.first)) continue;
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

// Whether a touched region lies within a walked pair array (one walked in address order is
// passed over with the rest).
bool Problem::walked(const std::int64_t* first) const {
  for (const DefinitionOrder& d : walks_) {
    if (d.order == PairOrder::AddressOrder) continue;
    for (const WalkedArray& a : d.arrays) {
      const std::int64_t* const end = a.first + a.cellsPerPair * d.n * d.n * d.nset;
      if (first >= a.first && first < end) return true;
    }
  }
  return false;
}

namespace {

constexpr std::uintptr_t kLine = 64;

// The prefetch the routines use for the strided side, the instruction itself.
inline void prefetchLine(const void* p) { asm volatile("prefetcht0 (%0)" : : "r"(p)); }

// One cell of a line read (Read), stored (Write), or read and written back (ReadWrite).
template <Access A>
inline void touchCell(std::int64_t* c, std::int64_t zero, std::int64_t& sum) {
  if constexpr (A == Access::Read) {
    sum += *c;
  } else if constexpr (A == Access::Write) {
    *c = zero;
  } else {
    *c += zero;
  }
}

// Touches every cache line that holds one of `count` cells from `cell`, one cell a line.
template <Access A>
inline void touchLines(std::int64_t* cell, Index count, std::int64_t zero, std::int64_t& sum) {
  touchCell<A>(cell, zero, sum);
  const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(cell);
  const std::uintptr_t hi = lo + static_cast<std::uintptr_t>(count) * sizeof(std::int64_t) - 1;
  for (std::uintptr_t line = (lo | (kLine - 1)) + 1; line <= hi; line += kLine) {
    touchCell<A>(reinterpret_cast<std::int64_t*>(line), zero, sum);
  }
}

// How many pairs ahead the strided side is prefetched, as in the routines.
constexpr Index kAhead = 16;

// One array of one pass of one data set: the first value the pass touches of pair (1, 1), the
// pair vector's length and how many values the pass touches.
struct PassArray {
  std::int64_t* first;
  Index cellsPerPair;
  Index count;
  std::int64_t* at(Index n, Index i, Index j) const {
    return first + cellsPerPair * ((i - 1) + n * (j - 1));
  }
};

// One pass over the pairs of one data set, for one or two arrays with their accesses fixed at
// compile time, so the walk is as lean as the routines' own loops.
template <bool Prefetch, int Arrays, Access A0, Access A1>
void walkPass(PairOrder order, Index n, const PassArray* a, std::int64_t zero, std::int64_t& sum) {
  // Inlined, as a routine's own loop body is: a call per side would be the floor's own cost.
  const auto side = [&](Index i, Index j) __attribute__((always_inline)) {
    touchLines<A0>(a[0].at(n, i, j), a[0].count, zero, sum);
    if constexpr (Arrays == 2) touchLines<A1>(a[1].at(n, i, j), a[1].count, zero, sum);
  };
  const auto prefetch = [&](Index i, Index j) __attribute__((always_inline)) {
    prefetchLine(a[0].at(n, i, j));
    if (a[0].count > 1) prefetchLine(a[0].at(n, i, j) + (a[0].count - 1));
    if constexpr (Arrays == 2) {
      prefetchLine(a[1].at(n, i, j));
      if (a[1].count > 1) prefetchLine(a[1].at(n, i, j) + (a[1].count - 1));
    }
  };
  switch (order) {
    case PairOrder::FirstSides:
      for (Index i = 1; i < n; ++i) {
        for (Index j = i + 1; j <= n; ++j) {
          if (Prefetch && j + kAhead <= n) prefetch(i, j + kAhead);
          side(i, j);
          side(j, i);
        }
      }
      break;
    case PairOrder::OrderedByFirst:
      for (Index i = 1; i <= n; ++i) {
        for (Index j = 1; j <= n; ++j) {
          if (Prefetch && j + kAhead <= n) prefetch(i, j + kAhead);
          if (j != i) side(i, j);
        }
      }
      break;
    case PairOrder::AddressOrder:
      break;
    case PairOrder::WaterRowAndColumn: {
      const Index w = (n + 1) / 2;
      for (Index k = 1; k <= n; ++k) {
        if (Prefetch && k + kAhead <= n) prefetch(w, k + kAhead);
        side(w, k);
        side(k, w);
      }
      break;
    }
  }
}

template <bool Prefetch, Access A0>
void walkPass(PairOrder order, Index n, const PassArray* a, int arrays, Access a1,
              std::int64_t zero, std::int64_t& sum) {
  if (arrays == 1) return walkPass<Prefetch, 1, A0, A0>(order, n, a, zero, sum);
  switch (a1) {
    case Access::Read:
      return walkPass<Prefetch, 2, A0, Access::Read>(order, n, a, zero, sum);
    case Access::Write:
      return walkPass<Prefetch, 2, A0, Access::Write>(order, n, a, zero, sum);
    case Access::ReadWrite:
      return walkPass<Prefetch, 2, A0, Access::ReadWrite>(order, n, a, zero, sum);
  }
}

template <bool Prefetch>
void walk(const DefinitionOrder& d, std::int64_t zero, std::int64_t& sum) {
  const Index n = d.n;
  std::size_t passes = 0;
  for (const WalkedArray& a : d.arrays) passes = std::max(passes, a.passValues.size());
  for (Index s = 1; s <= d.nset; ++s) {
    for (std::size_t pass = 0; pass < passes; ++pass) {
      PassArray here[2];
      Access access[2] = {Access::Read, Access::Read};
      int arrays = 0;
      for (const WalkedArray& a : d.arrays) {
        if (pass >= a.passValues.size() || arrays == 2) continue;
        const auto [v0, v1] = a.passValues[pass];
        here[arrays] = {a.first + a.cellsPerPair * n * n * (s - 1) + (v0 - 1), a.cellsPerPair,
                        v1 - v0 + 1};
        access[arrays] = a.access;
        ++arrays;
      }
      if (arrays == 0) continue;
      switch (access[0]) {
        case Access::Read:
          walkPass<Prefetch, Access::Read>(d.order, n, here, arrays, access[1], zero, sum);
          break;
        case Access::Write:
          walkPass<Prefetch, Access::Write>(d.order, n, here, arrays, access[1], zero, sum);
          break;
        case Access::ReadWrite:
          walkPass<Prefetch, Access::ReadWrite>(d.order, n, here, arrays, access[1], zero, sum);
          break;
      }
    }
  }
}

}  // namespace

// The definition-order floor: the cells outside the walked pair arrays in address order, then
// each walk, with or without the prefetch of the strided side (runCase keeps the faster).
void Problem::definitionOrderFloor(bool prefetch) const {
  sequentialPass(true);
  const std::int64_t zero = gOpaqueZero;
  std::int64_t sum = 0;
  for (const DefinitionOrder& d : walks_) {
    if (d.order == PairOrder::AddressOrder) continue;
    if (prefetch) {
      walk<true>(d, zero, sum);
    } else {
      walk<false>(d, zero, sum);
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
