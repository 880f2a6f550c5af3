// What set-up did to each cell of a routine's arrays, in one word: given on both sides and equal,
// filled from the other side, in conflict (this side kept or overwritten), default applied, set
// by the routine (an order or a flag), left as given, not given anywhere. The text summary, the
// changed-cell list, the JSON report, the HTML page and the CSV tables all take a cell's category
// from here, so they never disagree.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "reading/host.hpp"
#include "report/run.hpp"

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

// Classifies the cells of one routine's arrays from what they held before and after it ran, what
// the problem file gave and the routine's own rule for a side that was not given.
class Classifier {
 public:
  Classifier(const Problem& problem, const Host& host, const RoutineRun& run);

  Category classify(const ArraySpec& a, const CellAddress& at) const;
  // Why, in a few words, for the changed-cell list: "filled from (WATER, ETHANOL)".
  std::string why(const ArraySpec& a, const CellAddress& at, Category c) const;

  std::int64_t beforeBits(const ArraySpec& a, Index element) const;
  std::int64_t afterBits(const ArraySpec& a, Index element) const;
  double before(const ArraySpec& a, Index element) const;
  double after(const ArraySpec& a, Index element) const;
  bool changed(const ArraySpec& a, Index element) const {
    return beforeBits(a, element) != afterBits(a, element);
  }
  // A side the routine takes as not given: 0, or within the symmetry tolerance of the value's
  // default (an NRTL alpha of 0.3).
  bool blank(const ArraySpec& a, Index v, double x) const;
  // The value the routine writes into both working cells of a pair from the two source sides.
  const ArraySpec* sourceOf(const ArraySpec& a) const;
  // Whether the problem file gave this cell.
  bool givenInFile(const ArraySpec& a, Index element) const;

 private:
  std::size_t indexOf(const ArraySpec& a) const;
  Category pair(const ArraySpec& a, const CellAddress& at) const;
  Category workingCopy(const ArraySpec& a, const CellAddress& at) const;
  std::string id(Index i) const;
  std::string pairName(Index i, Index j) const;

  const Problem& p_;
  const Host& h_;
  const RoutineRun& run_;
  Dims d_;
  // Looked up once per array: where it is in the host's snapshots, what the file gave for it.
  mutable std::map<const ArraySpec*, std::size_t> index_;
  mutable std::map<const ArraySpec*, const GivenValues*> given_;
};

}  // namespace vorax::cli
