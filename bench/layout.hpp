// Laying out host arrays for the benchmark problems, filled in address order.
//
// Every value comes from a fixed hash of its indices (harness.hpp), so a problem is the same
// whichever order it is filled in; filling in address order keeps set-up of the largest problems
// (a ten-value pair array at n = 2000, nset = 3 is 120 million cells) to a sequential pass.
#pragma once

#include <cstring>
#include <string>

#include "harness.hpp"

namespace vbench {

inline void storeReal(const Block& b, Index k, double x) {
  std::memcpy(b.data() + (k - 1), &x, sizeof x);
}

// A pair array of the table (VORAX_ARRAY(...)): a.cells values for every ordered pair (i, j),
// the first component fastest, one n x n block per data set: value(v, i, j, s) for every cell.
template <class Value>
Block placePairs(const vorax_array& a, Index n, Index nset, Value&& value) {
  const Block b = vorax::refhost::place(a, {.n = n, .nset = nset});
  Index k = 1;
  for (Index s = 1; s <= nset; ++s) {
    for (Index j = 1; j <= n; ++j) {
      for (Index i = 1; i <= n; ++i) {
        for (Index v = 1; v <= a.cells; ++v) storeReal(b, k++, value(v, i, j, s));
      }
    }
  }
  return b;
}

// Records of `r` values for each of `entries` entries of every data set, value(c, e, s) for
// every cell: the cells of a per-component array (entries n, r its cells), of a per-group one
// (entries NG) and of a per-component-and-group one (entries n, r = NG).
template <class Value>
Block placeRecords(const Block& b, Index r, Index entries, Index nset, Value&& value) {
  Index k = 1;
  for (Index s = 1; s <= nset; ++s) {
    for (Index e = 1; e <= entries; ++e) {
      for (Index c = 1; c <= r; ++c) storeReal(b, k++, value(c, e, s));
    }
  }
  return b;
}

// A per-component array of the table: value(c, i, s) for record value c of component i.
template <class Value>
Block placeComponentRecords(const vorax_array& a, Index n, Index nset, Value&& value) {
  return placeRecords(vorax::refhost::place(a, {.n = n, .nset = nset}), a.cells, n, nset,
                      static_cast<Value&&>(value));
}

// One value per component and data set (or, for an array shared by the data sets, nset = 1).
template <class Value>
Block placeComponentValues(const vorax_array& a, Index n, Index nset, Value&& value) {
  return placeComponentRecords(a, n, nset, [&](Index, Index i, Index s) { return value(i, s); });
}

// One value per functional group and data set: value(k, s).
template <class Value>
Block placeGroupValues(const vorax_array& a, Index groups, Index nset, Value&& value) {
  return placeRecords(vorax::refhost::place(a, {.nset = nset, .groups = groups}), groups, 1, nset,
                      [&](Index k, Index, Index s) { return value(k, s); });
}

// One value per group, component and data set: value(k, i, s).
template <class Value>
Block placeComponentGroupValues(const vorax_array& a, Index groups, Index n, Index nset,
                                Value&& value) {
  return placeRecords(vorax::refhost::place(a, {.n = n, .nset = nset, .groups = groups}), groups, n,
                      nset, static_cast<Value&&>(value));
}

// The two sides of a pair parameter value that a routine reconciles. For the unordered pair
// {i, j} of data set s (hashed with `seed` and the value number v) the category decides:
//   2 %  both sides given and different (a conflict: the routine warns),
//  38 %  both given and equal,
//  20 %  only the side whose first component is the lower-numbered one not given,
//  20 %  only the other side not given,
//  20 %  neither given.
// `notGiven` is the value that means "not given" (0, or 0.3 for the NRTL factor); given values
// are drawn from [low, low + width).
//
// With `hostData`, the data as a host has it: mostly given alike, some given on one side only,
// few in conflict. Per ten thousand pairs: 50 conflicts (0.5 %), 6000 both given and equal, 750
// and 750 with one side not given (15 % one-sided), 2450 with neither given.
struct TwoSided {
  std::uint64_t seed;
  double notGiven;
  double low;
  double width;
  bool hostData = false;

  double operator()(Index v, Index i, Index j, Index s) const {
    const bool first = i < j;  // the side (lower, higher)
    const Index lo = first ? i : j;
    const Index hi = first ? j : i;
    const std::uint64_t h = hash(seed + static_cast<std::uint64_t>(v), s, lo, hi);
    const double x = low + width * unit(hash(h));
    if (hostData) {
      const int p = static_cast<int>(h % 10000);
      if (p < 50) return first ? x : x + 0.125 * width;
      if (p < 6050) return x;
      if (p < 6800) return first ? notGiven : x;
      if (p < 7550) return first ? x : notGiven;
      return notGiven;
    }
    const int p = percent(h);
    if (p < 2) return first ? x : x + 0.125 * width;
    if (p < 40) return x;
    if (p < 60) return first ? notGiven : x;
    if (p < 80) return first ? x : notGiven;
    return notGiven;
  }
};

}  // namespace vbench
