// Walking the pairs of a pair array at the speed of its memory.
//
// With the first component running fastest, a walk over the pairs (i, j) in the definition's
// order (i outer, j inner) reads side (j, i) in address order but side (i, j) at a stride of n
// pair vectors: every step of j reaches a new cache line, usually in a new page, and waits for
// it. The order cannot change where the host's services are called between pairs (a warning's
// gate may read or change any host cell), but the wait can go: a prefetch hint for the pair
// vector a few steps ahead on the strided side starts its load early. A hint reads nothing the
// routine uses and writes nothing, so every cell is still read where the definition reads it.
//
// Where no service can run at all (a routine that issues no warning), the pairs are
// independent of one another and are walked in blocks of rows, column by column: both sides
// then come in runs of adjacent pair vectors (forEachPairInBlocks).
#pragma once

#include "host/cells.hpp"

namespace vorax::pair_models {

// How many steps ahead the strided side is prefetched: enough to cover a load from memory at the
// per-pair cost of the cheapest routine, little enough that the lines are still cached when the
// walk arrives.
inline constexpr host::Index kPrefetchAhead = 16;

// Hint that the cell at `cell` will be read soon. On x86-64 written as the instruction itself:
// GCC 12 drops __builtin_prefetch from some inlined call chains, and the hint is the point.
inline void prefetchCell(const unsigned char* cell) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 (%0)" : : "r"(cell));
#else
  __builtin_prefetch(cell);
#endif
}

// Hint that values first..last of pair (i, j) of data set s will be read soon (a read hint:
// x86-64 without PREFETCHW has no write hint, and the line is written right after it is read).
inline void prefetchPair(const host::PairArray& p, host::Index first, host::Index last,
                         host::Index i, host::Index j, host::Index s) {
  prefetchCell(p.bytes(first, i, j, s));
  if (last != first) prefetchCell(p.bytes(last, i, j, s));
}

// The strided side of the pair kPrefetchAhead steps on in row i, when there is one: pair
// (i, j + kPrefetchAhead) while it lies within the row's last column n.
inline void prefetchAhead(const host::PairArray& p, host::Index first, host::Index last,
                          host::Index i, host::Index j, host::Index s) {
  if (j + kPrefetchAhead <= p.components()) prefetchPair(p, first, last, i, j + kPrefetchAhead, s);
}

// How many columns ahead a walk column by column prefetches: each column is a block's worth of
// pairs, so fewer steps cover the same time.
inline constexpr host::Index kBlockPrefetchAhead = 4;

// Both sides of the pair kBlockPrefetchAhead columns on, for a walk column by column.
inline void prefetchBothSidesAhead(const host::PairArray& p, host::Index first, host::Index last,
                                   host::Index i, host::Index j, host::Index s) {
  if (j + kBlockPrefetchAhead > p.components()) return;
  prefetchPair(p, first, last, i, j + kBlockPrefetchAhead, s);
  prefetchPair(p, first, last, j + kBlockPrefetchAhead, i, s);
}

// Rows of pairs taken together by forEachPairInBlocks: their pair vectors on side (j, i), one
// per row, stay in the caches from one column to the next.
inline constexpr host::Index kBlockRows = 8;

// Calls visit(i, j) for every pair i < j of n components, in blocks of kBlockRows rows, each
// block column by column (j outer, i inner). Only for work where no pair depends on another and
// nothing outside can run between two pairs.
template <class Visit>
void forEachPairInBlocks(host::Index n, Visit&& visit) {
  for (host::Index firstRow = 1; firstRow < n; firstRow += kBlockRows) {
    const host::Index lastRow =
        firstRow + kBlockRows - 1 < n - 1 ? firstRow + kBlockRows - 1 : n - 1;
    for (host::Index j = firstRow + 1; j <= n; ++j) {
      const host::Index rowsHere = j - 1 < lastRow ? j - 1 : lastRow;
      for (host::Index i = firstRow; i <= rowsHere; ++i) visit(i, j);
    }
  }
}

}  // namespace vorax::pair_models
