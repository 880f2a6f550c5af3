// Where arrays lie: the bytes a run of cells occupies, and whether two runs share any.
//
// A host may point two slots at the same cells, or lay one array partly over another. A routine
// that takes reads ahead of its own stores (or keeps values in registers across them) first
// tells from the arrays' addresses that no array it writes shares a cell with one it reads; where
// one does, it keeps the definition's order cell by cell.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "host/cells.hpp"

namespace vorax::host {

// The bytes a run of cells occupies, [begin, end), as addresses.
struct CellSpan {
  std::uintptr_t begin;
  std::uintptr_t end;
};

inline CellSpan spanOf(const unsigned char* first, const unsigned char* last) {
  return {.begin = reinterpret_cast<std::uintptr_t>(first),
          .end = reinterpret_cast<std::uintptr_t>(last) + VORAX_CELL_BYTES};
}

// The cells of data set s of each kind of array: every value of every component, record or pair.
inline CellSpan dataSetCells(const ComponentArray& a, Index s) {
  return spanOf(a.bytes(1, s), a.bytes(a.components(), s));
}
inline CellSpan dataSetCells(const ComponentRecordArray& a, Index s) {
  return spanOf(a.bytes(1, 1, s), a.bytes(a.valuesPerRecord(), a.components(), s));
}
inline CellSpan dataSetCells(const DataSetRecordArray& a, Index s) {
  return spanOf(a.bytes(1, s), a.bytes(a.valuesPerRecord(), s));
}
inline CellSpan dataSetCells(const PairArray& a, Index s) {
  const Index n = a.components();
  return spanOf(a.bytes(1, 1, 1, s), a.bytes(a.valuesPerPair(), n, n, s));
}

// Whether two spans share a byte.
inline bool overlap(CellSpan a, CellSpan b) { return a.begin < b.end && b.begin < a.end; }

// Whether every array a routine writes (`written`) is apart from every other array it works on,
// and every span is an ordinary run of cells: then a store into one array cannot change what the
// routine reads from another, and reads may be taken ahead of stores.
inline bool writesApart(std::initializer_list<CellSpan> written,
                        std::initializer_list<CellSpan> readOnly) {
  for (const CellSpan& w : written) {
    if (!(w.begin < w.end)) return false;
    for (const CellSpan& r : readOnly) {
      if (!(r.begin < r.end) || overlap(w, r)) return false;
    }
  }
  for (const auto* a = written.begin(); a != written.end(); ++a) {
    for (const auto* b = a + 1; b != written.end(); ++b) {
      if (overlap(*a, *b)) return false;
    }
  }
  return true;
}

}  // namespace vorax::host
