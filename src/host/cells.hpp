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
  return reinterpret_cast<unsigned char*>(first + static_cast<std::uintptr_t>(k - 1) * 8U);
}

// Address of cell `cell` (1-based) of HOST_WORK: HOST_WORK + cell - 1.
inline unsigned char* workCell(Index cell) {
  return element(reinterpret_cast<std::uintptr_t>(HOST_WORK), cell);
}

inline double loadReal(const unsigned char* p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return x;
}
inline void storeReal(unsigned char* p, double x) { std::memcpy(p, &x, sizeof x); }
inline std::int64_t loadInteger(const unsigned char* p) {
  std::int64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void storeInteger(unsigned char* p, std::int64_t v) { std::memcpy(p, &v, sizeof v); }

// A reference to one real cell. Reading converts to double, assigning stores the bit pattern;
// copying one Real into another copies the value, never the reference.
class Real {
 public:
  explicit Real(unsigned char* p) : p_(p) {}
  Real(const Real&) = default;
  operator double() const { return loadReal(p_); }  // NOLINT: reads like the cell it names
  Real& operator=(double x) {
    storeReal(p_, x);
    return *this;
  }
  Real& operator=(const Real& other) { return *this = static_cast<double>(other); }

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

  Real operator()(Index k) const { return Real(element(first_, k)); }
  std::int64_t integer(Index k) const { return loadInteger(element(first_, k)); }
  void setInteger(Index k, std::int64_t v) const { storeInteger(element(first_, k), v); }
  const unsigned char* bytes(Index k) const { return element(first_, k); }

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
  Real operator()(Index i, Index s) const { return a_((s - 1) * n_ + i); }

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
  Real operator()(Index v, Index i, Index j, Index s) const { return a_(element(v, i, j, s)); }
  // Position of pair (i, j) of data set s counted from 1: i + n (j - 1) + n^2 (s - 1).
  Index pairIndex(Index i, Index j, Index s) const { return i + n_ * (j - 1) + n_ * n_ * (s - 1); }
  Index element(Index v, Index i, Index j, Index s) const {
    return v + V_ * (pairIndex(i, j, s) - 1);
  }
  Index components() const { return n_; }

 private:
  Array a_;
  Index V_;
  Index n_;
};

// The first four bytes of a cell: the characters a text cell holds.
struct CellText {
  char c[4];
};
inline CellText cellText(const unsigned char* cell) {
  CellText t;
  std::memcpy(t.c, cell, 4);
  return t;
}

// Component identifiers, HOST_CLOC slot 2: two cells per component, whose first four bytes hold
// identifier characters 1 to 4 and 5 to 8.
struct ComponentId {
  char c[8];
};

class ComponentIds {
 public:
  ComponentIds() : a_(HOST_CLOC[1]) {}
  ComponentId operator()(Index c) const {
    ComponentId id;
    std::memcpy(id.c, a_.bytes(2 * c - 1), 4);
    std::memcpy(id.c + 4, a_.bytes(2 * c), 4);
    return id;
  }

 private:
  Array a_;
};

// Component formulas, HOST_CLOC slot 1: three 8-byte cells per component, each holding four
// characters and four blanks. Cells are compared as whole 8-byte values.
struct Formula {
  std::int64_t cell[3];
};

class ComponentFormulas {
 public:
  ComponentFormulas() : a_(HOST_CLOC[0]) {}
  Formula operator()(Index i) const {
    return {
        {a_.integer(3 * (i - 1) + 1), a_.integer(3 * (i - 1) + 2), a_.integer(3 * (i - 1) + 3)}};
  }
  const unsigned char* cellBytes(Index i, Index c) const { return a_.bytes(3 * (i - 1) + c); }

 private:
  Array a_;
};

// Counts, constants and controls.
inline Index components() { return HOST_NCOMP[0]; }
inline Index functionalGroups() { return HOST_NCOMP[12]; }
inline double missingMarker() { return HOST_RCON[0]; }
inline double symmetryTolerance() { return HOST_RCON[1]; }
inline std::int64_t control(Index cell) { return HOST_ICON[cell - 1]; }
inline std::int64_t diagnosticLevel() { return control(11); }
inline std::int64_t hostSetting() { return control(8); }
inline bool warningsSuppressed() { return control(30) == 100; }
inline std::int64_t messageControl(Index cell) { return HOST_MSGCTL[cell - 1]; }
inline char quoteCharacter() {
  char q;
  std::memcpy(&q, &HOST_MSGCTL[15], 1);
  return q;
}
// The trace unit: the 17th 32-bit word of HOST_PRIV.
inline std::int32_t traceUnit() {
  std::int32_t unit;
  std::memcpy(&unit, reinterpret_cast<const unsigned char*>(HOST_PRIV) + 64, sizeof unit);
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
  Real operator()(Index c, Index i, Index s) const { return a_(element(c, i, s)); }
  std::int64_t integer(Index c, Index i, Index s) const { return a_.integer(element(c, i, s)); }
  void setInteger(Index c, Index i, Index s, std::int64_t v) const {
    a_.setInteger(element(c, i, s), v);
  }
  Index element(Index c, Index i, Index s) const { return r_ * ((s - 1) * n_ + i - 1) + c; }

 private:
  Array a_;
  Index r_;
  Index n_;
};

// A record of r values per data set: value c of data set s is element r (s - 1) + c.
class DataSetRecordArray {
 public:
  DataSetRecordArray(Array a, Index valuesPerRecord) : a_(a), r_(valuesPerRecord) {}
  Real operator()(Index c, Index s) const { return a_(r_ * (s - 1) + c); }

 private:
  Array a_;
  Index r_;
};
// ---- end of records per component and per data set -----------------------------------------

}  // namespace vorax::host
