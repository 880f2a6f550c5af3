// Cell numbering of the host arrays in the routine table: how many cells an array has, where a
// value of a pair, component, group or record lies, and back from a cell to what it holds.
#pragma once

#include <string>
#include <vector>

#include "core/routines.hpp"

namespace vorax::cli {

// The problem's extents: components, data sets, functional groups.
struct Dims {
  Index n = 0;
  Index nset = 1;
  Index groups = 0;
};

// Where a value lies, in the terms of its layout (all from 1; unused parts stay 0):
// data set s, components i and j of a pair (i alone for a component), value v of a pair vector
// or record, group k, element-list entry e.
struct CellAddress {
  Index s = 1;
  Index i = 0;
  Index j = 0;
  Index v = 1;
  Index k = 0;
  Index e = 0;
};

Index cellCount(const ArraySpec& a, const Dims& d);
// The same as a real, for sizes that may be beyond any machine (and a 64-bit integer).
double cellCountReal(const ArraySpec& a, const Dims& d);
// The 1-based element of `at` in the array.
Index elementOf(const ArraySpec& a, const Dims& d, const CellAddress& at);
// The inverse of elementOf.
CellAddress locate(const ArraySpec& a, const Dims& d, Index element);
// Whether the layout holds one block per data set.
bool perDataSet(Layout layout);

}  // namespace vorax::cli
