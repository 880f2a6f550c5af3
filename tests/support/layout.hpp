// The tests' own reading of the host layout: where a value of a pair vector, of a component
// record or of a group record lies in its array, counted from 1. Written out here once,
// independently of the library's table and of the reference host's helpers, so that the tests
// check them rather than share them. No test framework: the fuzz targets use it too.
#pragma once

#include <cstdint>

namespace vt {

using LayoutIndex = std::int64_t;

// Pair (i, j) of data set s among the n x n pairs of every data set, the first component
// fastest: i + n (j - 1) + n^2 (s - 1).
inline LayoutIndex pairIndex(LayoutIndex n, LayoutIndex i, LayoutIndex j, LayoutIndex s) {
  return i + n * (j - 1) + n * n * (s - 1);
}

// Value v of the V-value vector of pair (i, j) of data set s.
inline LayoutIndex pairElement(LayoutIndex V, LayoutIndex n, LayoutIndex v, LayoutIndex i,
                               LayoutIndex j, LayoutIndex s) {
  return v + V * (pairIndex(n, i, j, s) - 1);
}

// The pair a pair position p stands for (the inverse of pairIndex).
struct PairPosition {
  LayoutIndex i, j, s;
};
inline PairPosition pairAt(LayoutIndex p, LayoutIndex n) {
  const LayoutIndex k = p - 1;
  return {k % n + 1, (k / n) % n + 1, k / (n * n) + 1};
}

// Value c of the r-value record of component i of data set s; with r = 1, the component's one
// value: (s - 1) n + i.
inline LayoutIndex componentElement(LayoutIndex r, LayoutIndex n, LayoutIndex c, LayoutIndex i,
                                    LayoutIndex s) {
  return c + r * ((s - 1) * n + i - 1);
}

// Group k of data set s in an array of one value per group and data set, NG groups.
inline LayoutIndex groupElement(LayoutIndex groups, LayoutIndex k, LayoutIndex s) {
  return (s - 1) * groups + k;
}

}  // namespace vt
