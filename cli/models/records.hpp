// Reading back what a warning's printed records name: the pair of components in quotes and the
// data set, so that an explanation speaks of the pair the library named rather than of one
// worked out again.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "reading/problem.hpp"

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

}  // namespace vorax::cli::models
