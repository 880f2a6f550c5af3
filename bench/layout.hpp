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

// A pair array of V values for every ordered pair (i, j), the first component fastest, one
// n x n block per data set: value(v, i, j, s) for every cell.
template <class Value>
Block placePairs(Index slot, Index V, Index n, Index nset, Value&& value) {
  const Block b = vorax::refhost::place(slot, static_cast<std::size_t>(V * n * n * nset));
  Index k = 1;
  for (Index s = 1; s <= nset; ++s) {
    for (Index j = 1; j <= n; ++j) {
      for (Index i = 1; i <= n; ++i) {
        for (Index v = 1; v <= V; ++v) storeReal(b, k++, value(v, i, j, s));
      }
    }
  }
  return b;
}

// A record of r values per component and data set: value(c, i, s) for every cell.
template <class Value>
Block placeRecords(Index slot, Index r, Index n, Index nset, Value&& value) {
  const Block b = vorax::refhost::place(slot, static_cast<std::size_t>(r * n * nset));
  Index k = 1;
  for (Index s = 1; s <= nset; ++s) {
    for (Index i = 1; i <= n; ++i) {
      for (Index c = 1; c <= r; ++c) storeReal(b, k++, value(c, i, s));
    }
  }
  return b;
}

// One value per component and data set.
template <class Value>
Block placeComponentValues(Index slot, Index n, Index nset, Value&& value) {
  return placeRecords(slot, 1, n, nset, [&](Index, Index i, Index s) { return value(i, s); });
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
struct TwoSided {
  std::uint64_t seed;
  double notGiven;
  double low;
  double width;

  double operator()(Index v, Index i, Index j, Index s) const {
    const bool first = i < j;  // the side (lower, higher)
    const Index lo = first ? i : j;
    const Index hi = first ? j : i;
    const std::uint64_t h = hash(seed + static_cast<std::uint64_t>(v), s, lo, hi);
    const double x = low + width * unit(hash(h));
    const int p = percent(h);
    if (p < 2) return first ? x : x + 0.125 * width;
    if (p < 40) return x;
    if (p < 60) return first ? notGiven : x;
    if (p < 80) return first ? x : notGiven;
    return notGiven;
  }
};

}  // namespace vbench
