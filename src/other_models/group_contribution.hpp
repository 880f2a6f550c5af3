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
//
// No service is called while a set-up runs, so where no array it writes shares a cell with
// another of its arrays (a host may lay arrays over one another), nothing but the routine itself
// sees its cells between entry and return. Such a data set is then taken two components at a
// time, one in each lane of a pair of doubles, with the size sums and the counts in registers and
// each result stored once; each lane adds its component's terms in the definition's order, and
// element-wise IEEE operations give the bits the scalar ones give. Where arrays overlap, or the
// groups are too many for the table of group parameters, the definition's order is kept cell by
// cell.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "host/cells.hpp"
#include "host/lanes.hpp"
#include "host/spans.hpp"

namespace vorax::other_models {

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

// ---- Two components at a time -----------------------------------------------------------------

// Two doubles, one per component, and the masks their comparisons give (all bits set where true).
using Lanes = host::RealPair;
using host::anyLane;
using host::keep;
using host::LaneMask;
using host::magnitude;
using host::select;

// The most groups the table of group parameters holds; more take the definition's order.
inline constexpr host::Index kTableGroups = 128;

// The group parameters of one data set, read once, each broadcast to both lanes, with the masks
// of the tests made on them: usable (not the marker) and, for the chain correction, alkyl. Only
// valid while no cell of the parameters can change, which is what the overlap test ensures.
struct GroupTable {
  Lanes R[kTableGroups];
  Lanes Q[kTableGroups];
  LaneMask usableR[kTableGroups];
  LaneMask usableQ[kTableGroups];
  LaneMask alkyl[kTableGroups];  // all clear where no chain correction applies
  // Every parameter a finite number of magnitude at most 2^512: a product of one with a chain
  // factor (below 2^100 in magnitude for any chain length below 2^63) and a count of 0 is then a
  // zero, which leaves a sum as it is, so a count of 0 needs no test of its own.
  bool bounded;

  // Volumes and, when `Qs` is given, surfaces of data set s.
  void read(const host::DataSetRecordArray& Rs, const host::DataSetRecordArray* Qs,
            host::Index groups, host::Index s, double marker) {
    constexpr double kBound = 0x1p512;
    bounded = true;
    for (host::Index k = 1; k <= groups; ++k) {
      const auto i = static_cast<std::size_t>(k - 1);
      const double Rk = Rs(k, s);
      const double Qk = Qs != nullptr ? static_cast<double>((*Qs)(k, s)) : 0.0;
      R[i] = host::both(Rk);
      Q[i] = host::both(Qk);
      usableR[i] = host::both(Rk) != host::both(marker);
      usableQ[i] = host::both(Qk) != host::both(marker);
      alkyl[i] = LaneMask{0, 0};
      bounded = bounded && std::fabs(Rk) <= kBound && std::fabs(Qk) <= kBound;
    }
  }
};

// Where arrays lie (host/spans.hpp), to tell whether a data set may take the two-lane path.
using host::CellSpan;
using host::dataSetCells;
using host::writesApart;

// The counts of groups 1..NG of components j0 and j1 (lanes 0 and 1; j1 may be j0 again) of data
// set s, into counts[0..NG-1], with the missing-count rule: a count whose magnitude is at least
// the marker is overwritten with 0 in the host's cell and counts 0. The counts are what the
// cells hold afterwards, so a second look at a count, as the definition takes, finds the same.
// visit(i, count) sees each group's counts as they are read (i = k - 1). Missing counts are rare:
// the loop only notes that one was seen, and the cells are reset after it.
template <class Visit>
void readCounts(const host::ComponentRecordArray& N, host::Index groups, host::Index j0,
                host::Index j1, host::Index s, double marker, Lanes* counts, Visit&& visit) {
  const auto first0 = reinterpret_cast<std::uintptr_t>(N.bytes(1, j0, s));
  const auto first1 = reinterpret_cast<std::uintptr_t>(N.bytes(1, j1, s));
  const Lanes markers = host::both(marker);
  LaneMask seen{0, 0};
  for (host::Index k = 1; k <= groups; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    const Lanes given{host::loadReal(host::element(first0, k)),
                      host::loadReal(host::element(first1, k))};
    const LaneMask missing = magnitude(given) >= markers;
    seen |= missing;
    const Lanes count = keep(~missing, given);
    counts[i] = count;
    visit(i, count);
  }
  if (anyLane(seen)) [[unlikely]] {
    for (host::Index k = 1; k <= groups; ++k) {
      if (std::fabs(static_cast<double>(N(k, j0, s))) >= marker) N(k, j0, s) = 0.0;
      if (std::fabs(static_cast<double>(N(k, j1, s))) >= marker) N(k, j1, s) = 0.0;
    }
  }
}

// The size sums of two components and their total counts, each starting from 0.
struct LaneSums {
  Lanes T{0.0, 0.0}, r{0.0, 0.0}, q{0.0, 0.0};

  // Adds group i's counts: T adds every count, r adds R f N and q adds Q f N for a count that is
  // not 0 and a parameter that is not the marker, f being `alkylFactor` for an alkyl group and 1
  // (the product left out) otherwise. A count of 0 (either sign) or a term left out adds +0
  // instead of being skipped: a sum that starts from +0 and adds terms in round-to-nearest is
  // never -0, and x + 0 = x for every other x, NaN and infinities included, so each lane keeps
  // the bits of the definition's sum, taken in the definition's order of the groups. With
  // kBounded (the table's `bounded`) a term of a count of 0 is a zero already and is added as it
  // is.
  template <bool kScaled, bool kSurface, bool kBounded>
  void add(const GroupTable& t, std::size_t i, Lanes count, Lanes alkylFactor) {
    T = T + count;
    Lanes Ri = t.R[i], Qi = t.Q[i];
    if constexpr (kScaled) {
      const Lanes f = select(t.alkyl[i], alkylFactor, host::both(1.0));
      Ri = Ri * f;
      Qi = Qi * f;
    }
    LaneMask useR = t.usableR[i], useQ = t.usableQ[i];
    if constexpr (!kBounded) {
      const LaneMask present = count != host::both(0.0);
      useR &= present;
      useQ &= present;
    }
    r = r + keep(useR, Ri * count);
    if constexpr (kSurface) q = q + keep(useQ, Qi * count);
  }
};

// The group fractions of two components: X(k) = N(k) x F, F = 1 / T, or 0 where T is 0.
inline void writeFractionLanes(const host::ComponentRecordArray& X, const Lanes* counts, Lanes T,
                               host::Index groups, host::Index j0, host::Index j1, host::Index s) {
  const Lanes F = select(T != host::both(0.0), host::both(1.0) / T, host::both(0.0));
  const auto first0 = reinterpret_cast<std::uintptr_t>(X.bytes(1, j0, s));
  const auto first1 = reinterpret_cast<std::uintptr_t>(X.bytes(1, j1, s));
  for (host::Index k = 1; k <= groups; ++k) {
    const Lanes x = counts[k - 1] * F;
    host::storeReal(host::element(first0, k), x[0]);
    host::storeReal(host::element(first1, k), x[1]);
  }
}

}  // namespace vorax::other_models
