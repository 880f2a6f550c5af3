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
// then come in runs of adjacent pair vectors (forEachPairInBlocks). Where services can run
// (forEachRowInStretches), a read-only scan finds the stretches of pairs between two service
// calls; no service runs inside such a stretch, so nothing can change under it, and it is walked
// in the same blocks.
#pragma once

#include <cstdint>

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

// ---- Stretches without a service call ----------------------------------------------------

// The bytes a run of cells occupies, [begin, end), as addresses.
struct CellSpan {
  std::uintptr_t begin;
  std::uintptr_t end;
};

// The cells of data set s of a pair array: every value of every pair (i, j).
inline CellSpan dataSetCells(const host::PairArray& p, host::Index valuesPerPair, host::Index s) {
  const host::Index n = p.components();
  const auto first = reinterpret_cast<std::uintptr_t>(p.bytes(1, 1, 1, s));
  const auto last = reinterpret_cast<std::uintptr_t>(p.bytes(valuesPerPair, n, n, s));
  return {.begin = first, .end = last + VORAX_CELL_BYTES};
}

// The cells of data set s of a component array.
inline CellSpan dataSetCells(const host::ComponentArray& c, host::Index s) {
  const host::Index n = c.components();
  const auto first = reinterpret_cast<std::uintptr_t>(c.bytes(1, s));
  const auto last = reinterpret_cast<std::uintptr_t>(c.bytes(n, s));
  return {.begin = first, .end = last + VORAX_CELL_BYTES};
}

// One cell.
inline CellSpan cellAt(const void* cell) {
  const auto first = reinterpret_cast<std::uintptr_t>(cell);
  return {.begin = first, .end = first + VORAX_CELL_BYTES};
}

// Whether two spans share a byte. A host may lay its arrays over one another; where a routine
// writes cells another pair of the walk reads, the order of the pairs decides what is read, and
// only the definition's order is right.
inline bool overlap(CellSpan a, CellSpan b) { return a.begin < b.end && b.begin < a.end; }

// Rows of pairs taken together by a scan of forEachRowInStretches.
inline constexpr host::Index kStretchRows = 8;

// After a scan that finds a service call within its first row, the rows walked in the
// definition's order before the next scan: 1, 2, 4, ... up to this many, back to none after a
// scan that gains a row. Data where calls come every few pairs then cost almost no scan.
inline constexpr host::Index kMaxRowsWithoutScan = 64;

// Walks rows firstRow..lastRow of pairs (row, column) in the definition's order as a host
// observes it: rows in turn, each row's columns rows.firstColumn(row)..rows.lastColumn(row) in
// turn (a row may have none). `rows` provides
//   bool mayCall(row, column)       read only: whether the pair may call a service (a warning);
//                                   true for every pair that does, and may be true for others
//   void pairInOrder(row, column)   the pair as the definition takes it, service calls included
//   void quietPair(row, column)     the same for a pair that calls no service
//   void beginRow(row), endRow(row) before a row's first pair and after its last; they call no
//                                   service
//   void prefetchColumn(firstRow, lastRow, column)  a hint for the pairs of a column
//   host::Index firstColumn(row), lastColumn(row)
// Where `reorderable` (no cell the walk writes is read by another pair of it, nor by the
// column bounds), a scan of up to kStretchRows rows in memory order, column by column, finds
// the first pair in the definition's order that may call a service. The pairs before it form a
// stretch in which no service runs, so no cell can change but by the walk's own stores, each to
// its own pair: they are taken column by column, their rows begun before and ended after. Then
// that pair is taken in order, and the next scan starts at the pair after it. The row state a
// routine keeps (a flag accumulated over a row) lives while at most kStretchRows rows are
// begun and not ended: row % kStretchRows tells it where.
template <class Rows>
void forEachRowInStretches(host::Index firstRow, host::Index lastRow, bool reorderable,
                           Rows& rows) {
  // The next pair in the definition's order: (row, column), row already begun when column is
  // past its first column.
  host::Index row = firstRow;
  host::Index column = firstRow <= lastRow ? rows.firstColumn(firstRow) : 0;
  host::Index rowsWithoutScan = reorderable ? 0 : lastRow - firstRow + 1;
  host::Index nextPause = 1;

  // The rest of the current row in order, ended; the walk then stands at the next row.
  const auto restOfRowInOrder = [&] {
    if (column == rows.firstColumn(row)) rows.beginRow(row);
    for (const host::Index last = rows.lastColumn(row); column <= last; ++column) {
      rows.pairInOrder(row, column);
    }
    rows.endRow(row);
    ++row;
    if (row <= lastRow) column = rows.firstColumn(row);
  };

  while (row <= lastRow) {
    if (rowsWithoutScan > 0) {
      restOfRowInOrder();
      --rowsWithoutScan;
      continue;
    }
    const host::Index scanLast =
        row + kStretchRows - 1 < lastRow ? row + kStretchRows - 1 : lastRow;
    const host::Index rowCount = scanLast - row + 1;
    // Each scanned row's columns still to walk, from the walk's place in the first.
    host::Index from[kStretchRows];
    host::Index to[kStretchRows];
    host::Index columnLow = column;
    host::Index columnHigh = rows.lastColumn(row);
    for (host::Index k = 0; k < rowCount; ++k) {
      from[k] = k == 0 ? column : rows.firstColumn(row + k);
      to[k] = rows.lastColumn(row + k);
      columnLow = from[k] < columnLow ? from[k] : columnLow;
      columnHigh = to[k] > columnHigh ? to[k] : columnHigh;
    }

    // The scan: rows row..row + searched - 1 still searched; the pair that may call is
    // (row + callAt, callColumn), or none when searched stays rowCount.
    host::Index searched = rowCount;
    host::Index callColumn = 0;
    for (host::Index c = columnLow; c <= columnHigh && searched > 0; ++c) {
      if (c + kBlockPrefetchAhead <= columnHigh) {
        rows.prefetchColumn(row, row + searched - 1, c + kBlockPrefetchAhead);
      }
      for (host::Index k = 0; k < searched; ++k) {
        if (c >= from[k] && c <= to[k] && rows.mayCall(row + k, c)) {
          searched = k;
          callColumn = c;
          break;
        }
      }
    }
    const host::Index callRow = row + searched;

    // The stretch: the rows before callRow whole, and callRow up to callColumn - 1.
    const host::Index stretchRows = searched < rowCount ? searched + 1 : rowCount;
    if (searched < rowCount) to[searched] = callColumn - 1;
    for (host::Index k = 0; k < stretchRows; ++k) {
      if (from[k] == rows.firstColumn(row + k)) rows.beginRow(row + k);
    }
    for (host::Index c = columnLow; c <= columnHigh; ++c) {
      if (c + kBlockPrefetchAhead <= columnHigh) {
        rows.prefetchColumn(row, row + stretchRows - 1, c + kBlockPrefetchAhead);
      }
      for (host::Index k = 0; k < stretchRows; ++k) {
        if (c >= from[k] && c <= to[k]) rows.quietPair(row + k, c);
      }
    }
    for (host::Index k = 0; k < searched; ++k) rows.endRow(row + k);

    if (callRow > scanLast) {
      row = scanLast + 1;
      if (row <= lastRow) column = rows.firstColumn(row);
      nextPause = 1;
      continue;
    }
    // The pair that may call, in order; the walk goes on after it. A scan that found it in its
    // first row gained nothing: the next rows go in order before the next scan.
    const host::Index scannedFrom = row;
    row = callRow;
    column = callColumn;
    rows.pairInOrder(row, column);
    ++column;
    if (column > rows.lastColumn(row)) {
      rows.endRow(row);
      ++row;
      if (row <= lastRow) column = rows.firstColumn(row);
    }
    if (callRow == scannedFrom) {
      rowsWithoutScan = nextPause;
      nextPause = 2 * nextPause < kMaxRowsWithoutScan ? 2 * nextPause : kMaxRowsWithoutScan;
    } else {
      nextPause = 1;
    }
  }
}

}  // namespace vorax::pair_models
