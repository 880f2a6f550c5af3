// What set-up did to each cell of a routine's arrays, in one word: given on both sides and equal,
// filled from the other side, in conflict (this side kept or overwritten), default applied, set
// by the routine (an order or a flag), left as given, not given anywhere. The text summary, the
// changed-cell list, the JSON report, the HTML page and the CSV tables all take a cell's category
// from here, so they never disagree.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/records.hpp"
#include "run/filled_host.hpp"
#include "run/run.hpp"

namespace vorax::cli {

enum class Category : std::uint8_t {
  NotPart,      // a cell the routine does not work on (a diagonal pair, an excluded component)
  Equal,        // given on both sides of the pair, the same value
  Filled,       // not given on this side: took the other side's value
  Kept,         // both sides given and different: this side (the first) kept its value
  Overwritten,  // both sides given and different: this side took the first side's value
  Default,      // a default or a value completed from others, laid in by the routine
  Set,          // a result the routine writes: a coefficient order, a flag, a derived quantity
  Untouched,    // given (or held by the host) and left as it was
  Absent,       // not given anywhere (zero, the missing-value marker, no coefficients)
};
inline constexpr int kCategoryCount = 9;

// "not-part", "equal", "filled", "kept", "overwritten", "default", "set", "untouched", "absent":
// the names the JSON report, the HTML page and the CSV tables use.
std::string_view categoryKey(Category c);
// A legend line: "filled from the other side".
std::string_view categoryText(Category c);

// One warning about the two sides of a pair: the data set, the value (its position in the pair
// vector) and the pair, first side first (i < j).
using PairWarning = models::PairWarning;

// Classifies the cells of one routine's arrays from what was observed: each cell's bits before
// and after the routine ran, the warnings the library issued about a pair, and what the problem
// file gave. A conflict is a pair the library warned about; a fill a cell it changed without a
// warning; "equal" is the library's own comparison of 64-bit reals (-0 equals 0, a NaN equals
// nothing).
//
// A printed warning names its pair. Where the gate declined a warning, or the suppression switch
// kept the library from asking, the pair is not in any record; then the pairs come from the
// routine's rule for a conflict (conflictsByRule), taken in the order the library warns. That
// rule is held against the printed warnings in the tests, on random host states.
class Classifier {
 public:
  Classifier(const Problem& problem, const FilledHost& host, const RoutineRun& run);

  Category classify(const ArraySpec& a, const CellAddress& at) const;

  // One value of a pair array in one data set, looked up once for a whole table. `pair(i, j)` is
  // the index of pair (i, j)'s vector in the array; `element(p)` is the 0-based cell of this
  // value in pair vector p.
  struct PairValue {
    const ArraySpec* array = nullptr;
    int v = 1;
    std::size_t n = 0;
    std::size_t width = 1;
    std::size_t first = 0;  // the pair vector of (1, 1)
    RoutineRun::ValueCells cells;
    const GivenValues* given = nullptr;            // what the file gave, if anything
    const std::vector<bool>* conflicts = nullptr;  // of the reconciled array only
    // A working copy: the same value of the source array, and the component left out.
    bool hasSource = false;
    RoutineRun::ValueCells source;
    std::size_t sourceFirst = 0;
    Index excluded = 0;

    std::size_t pair(Index i, Index j) const {
      return first + static_cast<std::size_t>(i - 1) + n * static_cast<std::size_t>(j - 1);
    }
    std::size_t element(std::size_t p) const { return p * width + static_cast<std::size_t>(v - 1); }
    std::int64_t beforeBits(std::size_t p) const { return cells.before[p * cells.beforeStride]; }
    std::int64_t afterBits(std::size_t p) const { return cells.after[p * cells.afterStride]; }
    bool givenInFile(std::size_t p) const {
      return given != nullptr && element(p) < given->given.size() && given->given[element(p)];
    }
    bool conflict(Index i, Index j) const {
      return conflicts != nullptr && i != j &&
             (*conflicts)[element(pair(std::min(i, j), std::max(i, j)))];
    }
  };
  // Value v of pair array `a` in data set s.
  PairValue pairValue(const ArraySpec& a, Index s, int v) const;
  // The category of pair (i, j) of a pair array's value.
  Category pairCategory(const PairValue& value, Index i, Index j) const;
  // Whether the library found the two sides of this cell's pair in conflict.
  bool conflict(const ArraySpec& a, const CellAddress& at) const;
  // The pair warnings of the run, in the order the library asked the gate (or, with the
  // suppression switch, would have): from the records where printed, else from the rule.
  // Read again on each call: a run's million warnings are marked once and not kept.
  std::vector<PairWarning> pairWarnings() const;
  // The conflicts the routine's rule finds in the values before the run, in warning order.
  std::vector<PairWarning> conflictsByRule() const;
  // Gate calls about pairs whose pair neither a record nor the rule could name (0 unless the
  // library asks the gate otherwise than its rule says).
  std::size_t unplacedWarnings() const { return unplaced_; }

  std::int64_t beforeBits(const ArraySpec& a, Index element) const;
  std::int64_t afterBits(const ArraySpec& a, Index element) const;
  double before(const ArraySpec& a, Index element) const;
  double after(const ArraySpec& a, Index element) const;
  bool changed(const ArraySpec& a, Index element) const {
    return beforeBits(a, element) != afterBits(a, element);
  }
  // For a working copy: the routine's array it copies from (the array in HOST_PLOC slot
  // `a.sourceSlot`), from whose two sides the routine writes both cells of a pair; else nullptr.
  const ArraySpec* sourceOf(const ArraySpec& a) const;
  // Whether the problem file gave this cell.
  bool givenInFile(const ArraySpec& a, Index element) const;

 private:
  std::size_t indexOf(const ArraySpec& a) const;
  const GivenValues* givenOf(const ArraySpec& a) const;
  Category workingCopy(const PairValue& value, Index i, Index j) const;
  // The array whose pairs the routine reconciles (in place or into a working copy), if any.
  const ArraySpec* reconciled() const;
  // The component a working copy leaves out in data set s (0: none).
  Index excluded(Index s) const;
  void placeWarnings();
  // The pair warnings, and how many gate calls about pairs none of them places.
  std::vector<PairWarning> readWarnings(std::size_t& unplaced) const;
  // Index of the first side's cell of a pair into the conflict marks.
  std::size_t markOf(const ArraySpec& a, const CellAddress& at) const;

  const Problem& problem_;
  const FilledHost& host_;
  const RoutineRun& run_;
  Dims dims_;
  // Looked up once per array: where it is in the host's snapshots, what the file gave for it.
  mutable std::map<const ArraySpec*, std::size_t> index_;
  mutable const ArraySpec* lastArray_ = nullptr;  // the last one looked up
  mutable std::size_t lastIndex_ = 0;
  mutable std::map<const ArraySpec*, const GivenValues*> given_;
  std::size_t unplaced_ = 0;
  const ArraySpec* reconciled_ = nullptr;
  std::vector<bool> conflicts_;  // per cell of the reconciled array, at the first side
  std::vector<Index> excluded_;  // per data set: the component a working copy leaves out
};

}  // namespace vorax::cli
