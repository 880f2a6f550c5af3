// Test support: arrays that keep a record of several values per component and data set, or per
// data set, laid out the way the routines address them.
#pragma once

#include <cstdint>

#include "support/host.hpp"

namespace vt {

// A record of r values per component and data set: value c of component i of data set s is
// element r ((s - 1) n + i - 1) + c.
struct RecordBlock {
  Block block;
  Index r, n;
  RecordBlock(Index slot, Index valuesPerRecord, Index components, Index datasets)
      : block(vorax::refhost::place(
            slot, static_cast<std::size_t>(valuesPerRecord * components * datasets))),
        r(valuesPerRecord),
        n(components) {}
  Index element(Index c, Index i, Index s) const { return componentElement(r, n, c, i, s); }
  double operator()(Index c, Index i, Index s) const { return block.real(element(c, i, s)); }
  void set(Index c, Index i, Index s, double x) const { block.setReal(element(c, i, s), x); }
  std::int64_t raw(Index c, Index i, Index s) const { return block.integer(element(c, i, s)); }
  void setRaw(Index c, Index i, Index s, std::int64_t v) const {
    block.setInteger(element(c, i, s), v);
  }
};

// A record of r values per data set: value c of data set s is element r (s - 1) + c.
struct DataSetRecordBlock {
  Block block;
  Index r;
  DataSetRecordBlock(Index slot, Index valuesPerRecord, Index datasets)
      : block(vorax::refhost::place(slot, static_cast<std::size_t>(valuesPerRecord * datasets))),
        r(valuesPerRecord) {}
  double operator()(Index c, Index s) const { return block.real(r * (s - 1) + c); }
  void set(Index c, Index s, double x) const { block.setReal(r * (s - 1) + c, x); }
};

}  // namespace vt
