// Typed, 1-based access to the host's data areas.
//
// Every routine reads and writes the host through the types here and nowhere else: they hold
// the one place where a 1-based cell number becomes a C offset, and where an 8-byte cell becomes
// a double. A host may place a parameter array anywhere in its address space by choosing the
// slot value as an offset from HOST_WORK, so cell addresses are formed in integer arithmetic on
// the address (not by indexing HOST_WORK, whose C bound the library does not know), and reals
// are moved with memcpy so that no pointer is ever cast to double*.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "vorax.h"

namespace vorax::host {

using Index = std::int64_t;

// Address of element k (1-based) of an array whose element 1 is at byte address `first`.
// Formed in integer arithmetic on the address, so that arrays a host placed outside HOST_WORK's
// own extent (by a slot offset) are reached without out-of-bounds pointer arithmetic.
inline unsigned char* element(std::uintptr_t first, Index k) {
  return reinterpret_cast<unsigned char*>(first + static_cast<std::uintptr_t>(k - 1) *
                                                      std::uintptr_t{VORAX_CELL_BYTES});
}

// Address of cell `cell` (1-based) of HOST_WORK: HOST_WORK + cell - 1, by the header's address
// helper, the one a host reads its arrays back with.
inline unsigned char* workCell(Index cell) {
  return static_cast<unsigned char*>(vorax_element_address(0, cell));
}

inline double loadReal(const unsigned char* p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
inline void storeReal(unsigned char* p, double x) { std::memcpy(p, &x, sizeof x); }

// Two adjacent real cells side by side, as one vector of two doubles (a GCC and Clang vector
// extension: element-wise arithmetic, one SSE2 instruction for both on x86-64).
using RealPair = double __attribute__((vector_size(16)));
inline RealPair loadRealPair(const unsigned char* p) {
  RealPair x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
inline void storeRealPair(unsigned char* p, RealPair x) { std::memcpy(p, &x, sizeof x); }
inline std::int64_t loadInteger(const unsigned char* p) {
  std::int64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void storeInteger(unsigned char* p, std::int64_t v) { std::memcpy(p, &v, sizeof v); }

// A reference to one real cell, made where an array view names the cell and used there:
// reading converts to double, assigning a double stores its bit pattern, and assigning one cell
// to another copies the value. It cannot be copied, so no function receives a second handle to
// a cell by mistake: values travel as plain doubles, and a function that writes a cell is
// handed the array and the cell's indices.
class RealRef {
 public:
  explicit RealRef(unsigned char* p) : p_(p) {}
  RealRef(const RealRef&) = delete;
  operator double() const { return loadReal(p_); }  // NOLINT: reads like the cell it names
  RealRef& operator=(double x) {
    storeReal(p_, x);
    return *this;
  }
  RealRef& operator=(const RealRef& other) { return *this = static_cast<double>(other); }

 private:
  unsigned char* p_;
};

// An array of 8-byte cells numbered from 1: a parameter array of HOST_WORK, known by the
// cell just before its first element (the value of its HOST_PLOC or HOST_CLOC slot), or an
// array the host passed by reference.
class Array {
 public:
  explicit Array(Index before) : first_(reinterpret_cast<std::uintptr_t>(workCell(before + 1))) {}
  static Array at(void* first) { return Array(Address{reinterpret_cast<std::uintptr_t>(first)}); }

  RealRef operator()(Index k) const { return RealRef(element(first_, k)); }
  std::int64_t integer(Index k) const { return loadInteger(element(first_, k)); }
  void setInteger(Index k, std::int64_t v) const { storeInteger(element(first_, k), v); }
  const unsigned char* bytes(Index k) const { return element(first_, k); }
  // Elements k and k + 1 stored together.
  void setRealPair(Index k, RealPair x) const { storeRealPair(element(first_, k), x); }

 private:
  struct Address {
    std::uintptr_t value;
  };
  explicit Array(Address first) : first_(first.value) {}
  std::uintptr_t first_;
};

// The array of HOST_PLOC slot `slot`, located at the moment of the call.
inline Array parameterArray(Index slot) { return Array(HOST_PLOC[slot - 1]); }

// Arrays with one value per component and data set: component i of data set s is element
// (s - 1) n + i.
class ComponentArray {
 public:
  ComponentArray(Array a, Index n) : a_(a), n_(n) {}
  RealRef operator()(Index i, Index s) const { return a_(vorax_component_element(1, n_, 1, i, s)); }
  Index components() const { return n_; }
  // The address of a cell, to tell where the array lies: reading it is left to operator().
  const unsigned char* bytes(Index i, Index s) const {
    return a_.bytes(vorax_component_element(1, n_, 1, i, s));
  }

 private:
  Array a_;
  Index n_;
};

// Pair-parameter arrays: a vector of V values for every ordered pair (i, j), the first
// component running fastest, one n x n block per data set. Value v of pair (i, j) of data set s
// is element v + V ((i - 1) + n (j - 1) + n^2 (s - 1)). Arrays of one value per pair (V = 1)
// are addressed as value 1.
class PairArray {
 public:
  PairArray(Array a, Index valuesPerPair, Index n) : a_(a), V_(valuesPerPair), n_(n) {}
  RealRef operator()(Index v, Index i, Index j, Index s) const { return a_(element(v, i, j, s)); }
  // Position of pair (i, j) of data set s counted from 1: i + n (j - 1) + n^2 (s - 1).
  Index pairIndex(Index i, Index j, Index s) const { return vorax_pair_index(n_, i, j, s); }
  Index element(Index v, Index i, Index j, Index s) const {
    return vorax_pair_element(V_, n_, v, i, j, s);
  }
  Index components() const { return n_; }
  Index valuesPerPair() const { return V_; }
  // Values v and v + 1 of pair (i, j) of data set s, read together and stored together.
  RealPair realPair(Index v, Index i, Index j, Index s) const {
    return loadRealPair(a_.bytes(element(v, i, j, s)));
  }
  void setRealPair(Index v, Index i, Index j, Index s, RealPair x) const {
    a_.setRealPair(element(v, i, j, s), x);
  }
  // The address of a cell, for a prefetch hint: reading it is left to operator().
  const unsigned char* bytes(Index v, Index i, Index j, Index s) const {
    return a_.bytes(element(v, i, j, s));
  }

 private:
  Array a_;
  Index V_;
  Index n_;
};

// The first four bytes of a cell: the characters a text cell holds.
struct CellText {
  char c[VORAX_TEXT_CELL_CHARACTERS];
};
inline CellText cellText(const unsigned char* cell) {
  CellText t;
  std::memcpy(t.c, cell, sizeof t.c);
  return t;
}

// Component identifiers, HOST_CLOC slot 2: two cells per component, whose first four bytes hold
// identifier characters 1 to 4 and 5 to 8.
struct ComponentId {
  char c[VORAX_CLOC_IDENTIFIERS_CELLS * VORAX_TEXT_CELL_CHARACTERS];
};

class ComponentIds {
 public:
  ComponentIds() : a_(HOST_CLOC[VORAX_CLOC_IDENTIFIERS_SLOT - 1]) {}
  ComponentId operator()(Index c) const {
    ComponentId id;
    std::memcpy(id.c, a_.bytes(kCells * (c - 1) + 1), kChars);
    std::memcpy(id.c + kChars, a_.bytes(kCells * (c - 1) + 2), kChars);
    return id;
  }

 private:
  static constexpr Index kCells = VORAX_CLOC_IDENTIFIERS_CELLS;
  static constexpr std::size_t kChars = VORAX_TEXT_CELL_CHARACTERS;

 private:
  Array a_;
};

// Component formulas, HOST_CLOC slot 1: three 8-byte cells per component, each holding four
// characters and four blanks. Cells are compared as whole 8-byte values.
struct Formula {
  std::int64_t cell[VORAX_CLOC_FORMULAS_CELLS];
};

class ComponentFormulas {
 public:
  ComponentFormulas() : a_(HOST_CLOC[VORAX_CLOC_FORMULAS_SLOT - 1]) {}
  Formula operator()(Index i) const {
    return {.cell = {a_.integer(kCells * (i - 1) + 1), a_.integer(kCells * (i - 1) + 2),
                     a_.integer(kCells * (i - 1) + 3)}};
  }
  const unsigned char* cellBytes(Index i, Index c) const { return a_.bytes(kCells * (i - 1) + c); }

 private:
  static constexpr Index kCells = VORAX_CLOC_FORMULAS_CELLS;

 private:
  Array a_;
};

// Counts, constants and controls.
inline Index components() { return HOST_NCOMP[VORAX_NCOMP_COMPONENTS_CELL - 1]; }
inline Index functionalGroups() { return HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL - 1]; }
inline double missingMarker() { return HOST_RCON[VORAX_RCON_MARKER_CELL - 1]; }
inline double symmetryTolerance() { return HOST_RCON[VORAX_RCON_TOLERANCE_CELL - 1]; }
inline std::int64_t control(Index cell) { return HOST_ICON[cell - 1]; }
inline std::int64_t diagnosticLevel() { return control(VORAX_ICON_LEVEL_CELL); }
inline std::int64_t hostSetting() { return control(VORAX_ICON_SETTING_CELL); }
inline bool warningsSuppressed() {
  return control(VORAX_ICON_SUPPRESSION_CELL) == VORAX_ICON_SUPPRESSED;
}
inline std::int64_t messageControl(Index cell) { return HOST_MSGCTL[cell - 1]; }
inline char quoteCharacter() {
  char q;
  std::memcpy(&q, &HOST_MSGCTL[VORAX_MSGCTL_QUOTE_CELL - 1], 1);
  return q;
}
// The trace unit: the 17th 32-bit word of HOST_PRIV.
inline std::int32_t traceUnit() {
  std::int32_t unit;
  std::memcpy(&unit, reinterpret_cast<const unsigned char*>(HOST_PRIV) + VORAX_PRIV_TRACE_UNIT_BYTE,
              sizeof unit);
  return unit;
}

// ---- Records per component and per data set ------------------------------------------------
// Arrays that keep a record of several values for every component of every data set (the
// combined component record and its source blocks, group counts and fractions, element lists),
// or one record per data set (group parameters). Cells are reached as reals or, where a value
// must travel as its exact 8-byte pattern, as integers.

// A record of r values per component and data set: value c of component i of data set s is
// element r ((s - 1) n + i - 1) + c.
class ComponentRecordArray {
 public:
  ComponentRecordArray(Array a, Index valuesPerRecord, Index n)
      : a_(a), r_(valuesPerRecord), n_(n) {}
  RealRef operator()(Index c, Index i, Index s) const { return a_(element(c, i, s)); }
  std::int64_t integer(Index c, Index i, Index s) const { return a_.integer(element(c, i, s)); }
  void setInteger(Index c, Index i, Index s, std::int64_t v) const {
    a_.setInteger(element(c, i, s), v);
  }
  Index element(Index c, Index i, Index s) const {
    return vorax_component_element(r_, n_, c, i, s);
  }
  Index valuesPerRecord() const { return r_; }
  Index components() const { return n_; }
  // The address of a cell, to tell where the array lies and to walk a record by address.
  const unsigned char* bytes(Index c, Index i, Index s) const { return a_.bytes(element(c, i, s)); }

 private:
  Array a_;
  Index r_;
  Index n_;
};

// A record of r values per data set: value c of data set s is element r (s - 1) + c.
class DataSetRecordArray {
 public:
  DataSetRecordArray(Array a, Index valuesPerRecord) : a_(a), r_(valuesPerRecord) {}
  RealRef operator()(Index c, Index s) const { return a_(r_ * (s - 1) + c); }
  Index valuesPerRecord() const { return r_; }
  // The address of a cell, to tell where the array lies.
  const unsigned char* bytes(Index c, Index s) const { return a_.bytes(r_ * (s - 1) + c); }

 private:
  Array a_;
  Index r_;
};
// ---- end of records per component and per data set -----------------------------------------

}  // namespace vorax::host
