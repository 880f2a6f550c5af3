// What the UNIFAC-type group size set-ups share: the counts of the problem, the layouts of their
// arrays, the rule for a missing group count, a group's contribution to a size sum, and the
// group fractions of a pure component.
//
// Layouts, with NG groups, n components and p = (s - 1) n + j the position of component j of
// data set s:
//   group parameters (volume R, surface Q)         one record of NG values per data set
//   group counts N and fractions X                 one record of NG values per component
//   size sums (r, q), total count T and results    one value per component
//   element lists (atomic numbers, atom counts)    one record of 10 values per component
#pragma once

#include <cmath>

#include "host/cells.hpp"

namespace vorax::reference::other_models {

// The counts a group size set-up works with, read once on entry.
struct GroupProblem {
  host::Index groups;  // NG
  host::Index n;
  double marker;

  host::DataSetRecordArray groupParameter(host::Index slot) const {
    return host::DataSetRecordArray(host::parameterArray(slot), groups);
  }
  host::ComponentRecordArray componentGroups(host::Index slot) const {
    return host::ComponentRecordArray(host::parameterArray(slot), groups, n);
  }
  host::ComponentArray component(host::Index slot) const {
    return host::ComponentArray(host::parameterArray(slot), n);
  }
  host::ComponentRecordArray elementList(host::Index slot) const {
    return host::ComponentRecordArray(host::parameterArray(slot), kElementListLength, n);
  }

  static constexpr host::Index kElementListLength = VORAX_GM11PS_ATOMIC_NUMBERS_CELLS;
  static_assert(VORAX_GM11PS_ATOM_COUNTS_CELLS == kElementListLength &&
                VORAX_GM11VT_ATOMIC_NUMBERS_CELLS == kElementListLength &&
                VORAX_GM11VT_ATOM_COUNTS_CELLS == kElementListLength);
};

// The start of every group size set-up: NG is read first and 0 groups end the routine before
// anything else is looked at; then fewer than one data set ends it; then n and the marker are
// read. Returns false when the routine has nothing to do. With n < 1 the caller's component loop
// is empty, so nothing is written.
inline bool readGroupProblem(host::Index nset, GroupProblem& g) {
  g.groups = host::functionalGroups();
  if (g.groups == 0) return false;
  if (nset < 1) return false;
  g.n = host::components();
  g.marker = host::missingMarker();
  return true;
}

// The count of group k in component j of data set s. A count whose magnitude is at least the
// marker is missing: the host's cell is overwritten with 0 and the count is 0, so a second walk
// over the same component, and a later call, see 0. A NaN count is never missing.
inline double groupCount(const host::ComponentRecordArray& N, host::Index k, host::Index j,
                         host::Index s, double marker) {
  const double count = N(k, j, s);
  if (std::fabs(count) >= marker) {
    N(k, j, s) = 0.0;
    return 0;
  }
  return count;
}

// Adds parameter x count to the size sum of component j of data set s, kept in the host's cell.
// A parameter equal to the marker leaves only its own contribution out (the cell is not
// written); the count still enters the total and the fractions.
inline void addContribution(const host::ComponentArray& sums, host::Index j, host::Index s,
                            double parameter, double count, double marker) {
  if (parameter != marker) sums(j, s) = sums(j, s) + parameter * count;
}

// The group fractions of the pure component: X(k) = N(k) / T as N(k) x (1 / T), all 0 when the
// total count T is 0. Counts reset to 0 as missing give fraction 0.
inline void writeGroupFractions(const host::ComponentRecordArray& X,
                                const host::ComponentRecordArray& N, double T, host::Index groups,
                                host::Index j, host::Index s) {
  const double F = T != 0 ? 1 / T : 0;
  for (host::Index k = 1; k <= groups; ++k) X(k, j, s) = N(k, j, s) * F;
}

}  // namespace vorax::reference::other_models
