// Reading back what a warning's printed records name: the pair of components in quotes, the
// value and the data set, so that an explanation speaks of the pair the library named rather
// than of one worked out again, and the report marks the cells of that pair.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/problem.hpp"

namespace vorax::cli::models {

// The problem's components by the quoted identifiers a record names them by.
class NamedComponents {
 public:
  explicit NamedComponents(const Problem& p);
  // The first two components named in the records, each as its quoted identifier (the host's
  // quote character, the identifier blank-filled to 8 characters, the quote again).
  std::optional<std::pair<Index, Index>> pair(const std::vector<std::string>& records) const;

 private:
  char quote_;
  std::unordered_map<std::string, Index> byId_;  // blank-filled to 8 characters
};

// The first whole number in a record, standing alone (no letter, digit or decimal point on
// either side): the data set a record names. 0 when there is none, as when the field is too
// narrow for the number and holds asterisks.
Index wholeNumber(const std::string& record);

// Value v of pair (i, j), the first side's pair, in data set s.
struct PairWarning {
  Index s = 0;
  Index v = 0;
  Index i = 0;
  Index j = 0;
  bool operator==(const PairWarning&) const = default;
};

// What a warning that the two sides of a pair differ names in its first two records:
//   NRTL/3 BINARY PARAMETERS FOR COMPONENTS "A       "-"B       "
//   NOT SYMMETRIC (DATA SET   1); VALUE ASSUMED =   1.20
// The value is the number the heading gives before "BINARY" ("NRTL/3", "GMWIPB(2,*)"; 0 where
// it gives none, as GMSHXL's), the data set the number inside the parentheses (0 where the
// field is too narrow and holds asterisks: the value assumed after it is never taken for it).
// Nothing when there are fewer than two records or they do not name two components.
std::optional<PairWarning> readPairWarning(const NamedComponents& names,
                                           const std::vector<std::string>& records);

}  // namespace vorax::cli::models
