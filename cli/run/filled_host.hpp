// The filled host: the reference host (refhost/) filled from a problem, with components,
// constants and controls, the gate's answers, and every array of the routines to run placed at
// its slot and laid out as the routine table says.
//
// "Host" alone means the host property system whose place the tool takes; its data areas are
// the HOST_* names, and src/host/ is the library's own access to them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/problem.hpp"
#include "vorax/refhost.hpp"

namespace vorax::cli {

// An array placed in the host, with the routine-table entry that describes it.
struct PlacedArray {
  const RoutineSpec* routine;  // the first routine to run that uses it
  const ArraySpec* array;
  refhost::Block block;
};

// Every cell a routine might change, copied: the placed arrays (in host().arrays() order), then
// the host's fixed areas (in fixedAreaNames() order).
struct Snapshot {
  std::vector<std::vector<std::int64_t>> arrays;
  std::vector<std::vector<std::int64_t>> areas;
};

class FilledHost {
 public:
  // Fills the host from the problem and releases the given values as it goes
  // (Problem::releaseGivenValues): the last array that takes a source's values gives them back a
  // range of cells at a time as it copies them, so that the values and the host arrays are never
  // both whole in memory. A large array is filled on up to four threads.
  FilledHost(Problem& problem, refhost::Mode mode);

  const std::vector<PlacedArray>& arrays() const { return arrays_; }
  const PlacedArray* find(const ArraySpec& array) const;
  double* tau() const;  // the tau array, or nullptr when no routine takes it

  // With `arrays` false, the fixed areas only (the arrays can then be read where they lie).
  Snapshot snapshot(bool arrays = true) const;
  // The host's own areas and component data, which no routine writes.
  static const std::vector<std::string>& fixedAreaNames();

 private:
  std::vector<PlacedArray> arrays_;
  refhost::Block formulas_;
  refhost::Block ids_;
};

}  // namespace vorax::cli
