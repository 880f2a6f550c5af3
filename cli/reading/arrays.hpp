// A model section's values handed over as arrays rather than as entries of a problem file: one
// n x n array per pair value (row i, column j: the pair (i, j)), one array per component field,
// each with a mask of the cells it gives. They are stored as a file's entries are, pair by pair
// and component by component, so that the same checks, notes and host fill apply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/routines.hpp"
#include "vorax/refhost.hpp"

namespace vorax::cli {

struct ArrayValues {
  std::string section;  // "nrtl"
  std::string list;     // "pairs", "components" or a map list such as "selector"
  std::string field;    // pair lists: the value's name ("alpha", "v1"); else the field's name
  Index dataset = 0;    // 0: every data set
  // Row-major: a pair array is rows = cols = n, x[(i - 1) n + (j - 1)] the pair (i, j); a
  // component array has rows = n and cols = 1, or the record's width.
  Index rows = 0;
  Index cols = 0;
  const double* x = nullptr;
  const std::uint8_t* given = nullptr;  // nonzero: the cell is given
};

}  // namespace vorax::cli

namespace vorax::cli {

class Checker;
class Lists;
class ProblemReader;
struct Problem;

// Where the host holds an array of the routine table; null when no routine that runs takes it.
using HostBlockOf = std::function<const refhost::Block*(const ArraySpec&)>;

// The host filled from the arrays themselves rather than from the reader's copy of their
// values, so that a run holds the values once: before the host is made, the copy is released
// of every source whose given cells all came from the arrays (the names of those sources are
// returned); once it is made, those cells are laid into the host from the arrays, where the
// copy would have put them.
std::vector<std::string> releaseArraySources(Problem& problem,
                                             const std::vector<ArrayValues>& arrays);
void fillFromArrays(const HostBlockOf& blockOf, const Problem& problem,
                    const std::vector<ArrayValues>& arrays,
                    const std::vector<std::string>& released);

// Reads the arrays of a problem once its file is read: each array checked against its section,
// list and the problem's components, then stored as the reader stores the file's entries.
class ArraysReader {
 public:
  explicit ArraysReader(ProblemReader& reader);
  void read(const std::vector<ArrayValues>& arrays);

 private:
  ProblemReader& reader_;
  Checker& c_;
  const Problem& p_;
  Lists& lists_;
};

}  // namespace vorax::cli
