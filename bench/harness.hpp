// The benchmark harness: one problem per case, the routine timed against a roofline pass.
//
// A case lays out a problem in the reference host (plain mode: arrays beyond HOST_WORK's own
// cells come from the heap), names every array the routine reads or writes, and the arrays it
// changes in place. Each iteration then
//   1. restores the in-place arrays from the copy taken after set-up (untimed), forgets the
//      host's logs and re-scripts its services, so every call sees the same input;
//   2. times one call of the routine (manual time: steady_clock around the call only);
//   3. prepares again, so the pass starts from the same state of the caches as the routine, and
//      times the roofline pass: one sequential walk, in address order, over exactly the cells
//      the routine touches, summing what the routine reads and storing what it writes.
// The routine's time is the benchmark's time; the pass gives the `baseline` and `ratio`
// counters; `bytes` is the problem's footprint and `bytes_per_second` the routine's throughput
// over it.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vorax/refhost.hpp"

namespace vbench {

using vorax::refhost::Block;
using vorax::refhost::Index;

// What a routine does with an array. The roofline pass sums a Read array, stores into a Write
// array and reads and writes back a ReadWrite array (leaving its values as they were).
enum class Access { Read, Write, ReadWrite };

// Whether the message gate lets the warnings through: a declining gate shows the cost of asking,
// an accepting one the cost of composing and printing as well.
enum class Gate { Decline, Accept };

struct Case {
  Index n = 0;       // components
  Index nset = 1;    // data sets
  Index groups = 0;  // functional groups (group-contribution routines)
  Gate gate = Gate::Decline;
  bool trace = false;  // the tau routine with its trace lines on
  // Data as a host usually has it (few conflicts, few large values) instead of the mixed data
  // that takes every path at random (layout.hpp, TwoSided).
  bool hostData = false;
  // The trace lines only counted by the reference host, not kept in its log (refhost::UnitLines):
  // the library's cost without the log's growth.
  bool countedLines = false;
};

// ---- The definition-order floor -------------------------------------------------------------
// A routine's definition fixes the order of its pairs, and a warning's gate may change any cell
// between two pairs, so the strided side of each pair is reached n pair vectors after the last.
// The floor walks the same pairs in the same order, once per pass the definition makes, and does
// nothing but touch the cache lines that hold the values each pass reads or writes, on both sides
// of the pair (or on the one ordered pair, for a routine that walks ordered pairs): one cell of
// each line read, stored, or read and written back, as the routine does to that array. It is
// timed twice, with and without the prefetch of the strided side a few pairs ahead that the
// routines use, and the faster counts (the prefetch pays where a pair vector fills most of a
// line, and costs where eight pairs share one). The cells outside the pair arrays are passed over
// once in address order, as in the roofline pass.

// Which pairs of an n x n block are visited, in which order.
enum class PairOrder {
  FirstSides,        // i = 1..n-1, j = i+1..n: both sides (i, j) and (j, i) of every pair
  OrderedByFirst,    // every (i, j), i != j, i outer and j inner: side (i, j) only
  AddressOrder,      // every (i, j), i != j, j outer and i inner: the arrays' own order, so the
                     // walk is the sequential pass itself
  WaterRowAndColumn  // (w, k) and (k, w) for k = 1..n, w = (n + 1) / 2 (the tau defaults)
};

// One pair array of the walk (at most two a walk): `cellsPerPair` cells for every ordered pair, one
// n x n block per data set; pass k touches values passValues[k].first to .second of each pair it
// visits.
struct WalkedArray {
  std::int64_t* first;
  Index cellsPerPair;
  Access access;
  std::vector<std::pair<Index, Index>> passValues;
};

struct DefinitionOrder {
  PairOrder order = PairOrder::FirstSides;
  Index n = 0;
  Index nset = 1;  // data sets, each walked by itself, pass after pass
  std::vector<WalkedArray> arrays;
};

// A problem laid out in the reference host, with what its routine touches.
class Problem {
 public:
  std::function<void()> call;            // one call of the routine
  std::function<void()> beforeEachCall;  // re-scripts host services that are used up per call

  // The routine reads or writes these cells.
  void touches(const Block& b, Access access) { touches(b.data(), b.size(), access); }
  void touches(std::int64_t* first, std::size_t cells, Access access);
  // The routine changes these cells in place: they are restored before every call.
  void changesInPlace(const Block& b) { changesInPlace(b.data(), b.size()); }
  void changesInPlace(std::int64_t* first, std::size_t cells);
  // The routine's pairs in its definition's order (the arrays named here must also be touched);
  // several walks run one after the other.
  void walksInDefinitionOrder(DefinitionOrder d) { walks_.push_back(std::move(d)); }
  bool hasDefinitionOrder() const { return !walks_.empty(); }

  void prepare();
  void roofline() const;
  void definitionOrderFloor(bool prefetch) const;
  std::size_t bytes() const;

 private:
  void sequentialPass(bool skipWalked) const;
  bool walked(const std::int64_t* first) const;

  struct Region {
    std::int64_t* first;
    std::size_t cells;
    Access access;
  };
  struct Saved {
    std::int64_t* first;
    std::vector<std::int64_t> input;
  };
  std::vector<Region> regions_;
  std::vector<Saved> saved_;
  std::vector<DefinitionOrder> walks_;
  mutable bool sorted_ = false;
  mutable std::vector<Region> ordered_;
};

// Lays out one case: places and fills the arrays, scripts the gate, and says what is touched.
using Builder = std::function<void(Problem&, const Case&)>;

// Registers `routine/variant/n:<n>`; the problem is built once per case and kept while the
// framework runs the case, then released.
void registerCase(const std::string& routine, const std::string& variant, const Builder& build,
                  const Case& c);

// Releases the last problem (refhost::reset()).
void releaseProblem();

// The cost of reading the clock twice, subtracted from every timed sample.
void calibrateClock();
double clockOverheadSeconds();

// ---- Data -------------------------------------------------------------------------------------

// A fixed hash of a few indices, so every run and every fill order produces the same problem.
std::uint64_t hash(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0, std::uint64_t d = 0);
// A value in [0, 1) from a hash.
inline double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }
// 0 to 99 from a hash: the category of a pair or a cell.
inline int percent(std::uint64_t h) { return static_cast<int>(h % 100); }

// Component identifiers C1, C2, ... (HOST_CLOC slot 2) and the formulas `formula(i)`, blank when
// not given (slot 1, repeated `formulaCopies` times); sets the component count. Returns the
// formula array.
Block setComponents(Index n, const std::function<std::string(Index)>& formula = {},
                    Index formulaCopies = 1);

// The prefix followed by the value in decimal ("C" and 12 give "C12").
std::string label(std::string_view prefix, Index value);

// The missing-value marker every case uses.
inline constexpr double kMarker = 1.0e35;

// The gate answer of a case: 0 (declines) or 1 (accepts), for every call.
void scriptGate(const Case& c);

}  // namespace vbench
