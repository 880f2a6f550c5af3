// Group size set-up with volume exponent (modified UNIFAC-type models).
//
// For every component of every data set: the volume r = sum of R(k) N(k) over the groups, the
// total group count T and the group fractions X(k) = N(k) / T of the pure component, and the
// power of r the model uses with the logarithms it needs.
//
//   GM13G, exponent 0.75, groups with volume R and surface Q (arrays VORAX_GM13G_<array>):
//     reads  GROUP_VOLUME R, GROUP_SURFACE Q, COUNTS N (missing counts reset to 0)
//     writes VOLUME r, VOLUME_POWER r^0.75, SURFACE q = sum of Q(k) N(k), FRACTIONS X,
//            TOTAL_COUNT T, LN_VOLUME ln r, EXPONENT_LN_VOLUME 0.75 ln r, LN_SURFACE ln q
//   GM13L, exponent 2/3, groups with volume R only (arrays VORAX_GM13L_<array>):
//     reads  GROUP_VOLUME R, COUNTS N (missing counts reset to 0)
//     writes VOLUME_POWER r, replaced by P = r^(2/3), FRACTIONS X, TOTAL_COUNT T,
//            LN_VOLUME_POWER ln P
// The slots between these that neither routine names are not touched.
//
// Special cases: NG = 0 or nset < 1 writes nothing. A count whose magnitude is at least the
// marker is missing and is overwritten with 0 in the host's array. A parameter equal to the
// marker leaves its contribution out. The power and the logarithms are written only when
// 0 < r < marker, ln q only when also 0 < q < marker; otherwise those cells keep what they held
// (r^0.75 stays at the 0 it was cleared to). GM13L rebuilds r from the groups on every call, so
// a second call gives the same results. No warning is issued.
#include <cmath>

#include "exports/routines.hpp"
#include "other_models/group_contribution.hpp"

namespace vorax {
namespace {

using other_models::GroupProblem;

constexpr double kExponentG = 0.75;                // also the multiplier of ln r
constexpr double kExponentL = 0.6666666666666666;  // the double nearest 2/3

// The arrays both models sum into.
struct SizeArrays {
  host::DataSetRecordArray R;
  host::ComponentArray r;
  host::ComponentRecordArray X;
  host::ComponentArray T;
  host::ComponentRecordArray N;
};

// Step 1 for both models: the volume sum and the total count start from 0.
void clearSums(const SizeArrays& a, host::Index j, host::Index s) {
  a.r(j, s) = 0.0;
  a.T(j, s) = 0.0;
}

// Step 2 for one group k of component j: its count enters the total and its volume the sum,
// both kept in the host's cells as they grow. Returns the count; 0 when the group is absent (or
// its count was missing), and then nothing is added.
double addGroup(const GroupProblem& g, const SizeArrays& a, host::Index k, host::Index j,
                host::Index s) {
  const double count = other_models::groupCount(a.N, k, j, s, g.marker);
  if (count == 0) return 0;
  a.T(j, s) = a.T(j, s) + count;
  other_models::addContribution(a.r, j, s, a.R(k, s), count, g.marker);
  return count;
}

// Only a volume with 0 < r < marker has a power and logarithms; one that is 0, negative,
// missing or not a number ends the component after its fractions.
bool usableVolume(double r, double marker) { return r < marker && r > 0; }

// GM13G's arrays besides those both models sum into.
struct SurfaceArrays {
  host::DataSetRecordArray Q;
  host::ComponentArray q, rPower, lnR, exponentLnR, lnQ;
};

// Step 4 of GM13G for one component, from its volume r: the power of r and the logarithms, ln q
// only for a usable surface too. The surface sum is taken from `surface()` after the power and
// ln r are stored, where the definition reads it.
template <class Surface>
void finishG(const GroupProblem& g, const SurfaceArrays& b, double r, Surface surface,
             host::Index j, host::Index s) {
  if (!usableVolume(r, g.marker)) return;
  b.rPower(j, s) = std::pow(r, kExponentG);
  const double logR = std::log(r);
  b.lnR(j, s) = logR;
  b.exponentLnR(j, s) = kExponentG * logR;
  const double q = surface();
  if (q < g.marker && q > 0) b.lnQ(j, s) = std::log(q);
}

// Step 4 of GM13L for one component: r takes its power, which the model uses in its place.
void finishL(const GroupProblem& g, const SizeArrays& a, const host::ComponentArray& lnPower,
             double r, host::Index j, host::Index s) {
  if (!usableVolume(r, g.marker)) return;
  const double P = std::pow(r, kExponentL);
  a.r(j, s) = P;
  lnPower(j, s) = std::log(P);
}

// Whether data set s may take the two-lane path: no more groups than the table holds, and every
// array written apart from the others.
bool lanesApartG(const GroupProblem& g, const SizeArrays& a, const SurfaceArrays& b,
                 host::Index s) {
  using other_models::dataSetCells;
  return g.groups <= other_models::kTableGroups &&
         other_models::writesApart(
             {dataSetCells(a.r, s), dataSetCells(a.X, s), dataSetCells(a.T, s),
              dataSetCells(a.N, s), dataSetCells(b.q, s), dataSetCells(b.rPower, s),
              dataSetCells(b.lnR, s), dataSetCells(b.exponentLnR, s), dataSetCells(b.lnQ, s)},
             {dataSetCells(a.R, s), dataSetCells(b.Q, s)});
}
bool lanesApartL(const GroupProblem& g, const SizeArrays& a, const host::ComponentArray& lnPower,
                 host::Index s) {
  using other_models::dataSetCells;
  return g.groups <= other_models::kTableGroups &&
         other_models::writesApart(
             {dataSetCells(a.r, s), dataSetCells(a.X, s), dataSetCells(a.T, s),
              dataSetCells(a.N, s), dataSetCells(lnPower, s)},
             {dataSetCells(a.R, s)});
}

// Steps 1 to 3 of components j0 and j1 (j1 may be j0 again) of data set s, on the two-lane path:
// the counts, the sums and the fractions; the sums are stored once, as the definition leaves them.
template <bool kSurface, bool kBounded>
other_models::LaneSums sumPair(const GroupProblem& g, const SizeArrays& a,
                               const other_models::GroupTable& table, other_models::Lanes* counts,
                               host::Index j0, host::Index j1, host::Index s) {
  other_models::LaneSums sum;
  other_models::readCounts(a.N, g.groups, j0, j1, s, g.marker, counts,
                           [&](std::size_t i, other_models::Lanes count) {
                             sum.add<false, kSurface, kBounded>(table, i, count, host::both(1.0));
                           });
  other_models::writeFractionLanes(a.X, counts, sum.T, g.groups, j0, j1, s);
  const host::Index j[2] = {j0, j1};
  for (int lane = 0; lane < 2; ++lane) {
    a.r(j[lane], s) = sum.r[lane];
    a.T(j[lane], s) = sum.T[lane];
  }
  return sum;
}

}  // namespace

void groupSizeExponentSetupG(host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const SizeArrays a{.R = g.groupParameter(VORAX_GM13G_GROUP_VOLUME_SLOT),
                     .r = g.component(VORAX_GM13G_VOLUME_SLOT),
                     .X = g.componentGroups(VORAX_GM13G_FRACTIONS_SLOT),
                     .T = g.component(VORAX_GM13G_TOTAL_COUNT_SLOT),
                     .N = g.componentGroups(VORAX_GM13G_COUNTS_SLOT)};
  const SurfaceArrays b{.Q = g.groupParameter(VORAX_GM13G_GROUP_SURFACE_SLOT),
                        .q = g.component(VORAX_GM13G_SURFACE_SLOT),
                        .rPower = g.component(VORAX_GM13G_VOLUME_POWER_SLOT),
                        .lnR = g.component(VORAX_GM13G_LN_VOLUME_SLOT),
                        .exponentLnR = g.component(VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT),
                        .lnQ = g.component(VORAX_GM13G_LN_SURFACE_SLOT)};
  if (g.n < 1) return;

  other_models::GroupTable table;
  other_models::Lanes counts[other_models::kTableGroups];
  for (host::Index s = 1; s <= nset; ++s) {
    if (lanesApartG(g, a, b, s)) {
      table.read(a.R, &b.Q, g.groups, s, g.marker);
      for (host::Index j0 = 1; j0 <= g.n; j0 += 2) {
        const host::Index j1 = j0 < g.n ? j0 + 1 : j0;
        const other_models::LaneSums sum =
            table.bounded ? sumPair<true, true>(g, a, table, counts, j0, j1, s)
                          : sumPair<true, false>(g, a, table, counts, j0, j1, s);
        const host::Index j[2] = {j0, j1};
        for (int lane = 0; lane < (j1 != j0 ? 2 : 1); ++lane) {
          b.q(j[lane], s) = sum.q[lane];
          b.rPower(j[lane], s) = 0.0;
          finishG(
              g, b, sum.r[lane], [&] { return sum.q[lane]; }, j[lane], s);
        }
      }
      continue;
    }
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums and the power start from 0.
      clearSums(a, j, s);
      b.rPower(j, s) = 0.0;
      b.q(j, s) = 0.0;

      // Step 2: the volume and the surface sum, group by group.
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = addGroup(g, a, k, j, s);
        if (count != 0) other_models::addContribution(b.q, j, s, b.Q(k, s), count, g.marker);
      }

      // Step 3: the group fractions of the pure component.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 4: the power of r and the logarithms.
      finishG(
          g, b, a.r(j, s), [&] { return static_cast<double>(b.q(j, s)); }, j, s);
    }
  }
}

void groupSizeExponentSetupL(host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const SizeArrays a{.R = g.groupParameter(VORAX_GM13L_GROUP_VOLUME_SLOT),
                     .r = g.component(VORAX_GM13L_VOLUME_POWER_SLOT),
                     .X = g.componentGroups(VORAX_GM13L_FRACTIONS_SLOT),
                     .T = g.component(VORAX_GM13L_TOTAL_COUNT_SLOT),
                     .N = g.componentGroups(VORAX_GM13L_COUNTS_SLOT)};
  const host::ComponentArray lnPower = g.component(VORAX_GM13L_LN_VOLUME_POWER_SLOT);
  if (g.n < 1) return;

  other_models::GroupTable table;
  other_models::Lanes counts[other_models::kTableGroups];
  for (host::Index s = 1; s <= nset; ++s) {
    if (lanesApartL(g, a, lnPower, s)) {
      table.read(a.R, nullptr, g.groups, s, g.marker);
      for (host::Index j0 = 1; j0 <= g.n; j0 += 2) {
        const host::Index j1 = j0 < g.n ? j0 + 1 : j0;
        const other_models::LaneSums sum =
            table.bounded ? sumPair<false, true>(g, a, table, counts, j0, j1, s)
                          : sumPair<false, false>(g, a, table, counts, j0, j1, s);
        finishL(g, a, lnPower, sum.r[0], j0, s);
        if (j1 != j0) finishL(g, a, lnPower, sum.r[1], j1, s);
      }
      continue;
    }
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums start from 0.
      clearSums(a, j, s);

      // Step 2: the volume sum, group by group.
      for (host::Index k = 1; k <= g.groups; ++k) addGroup(g, a, k, j, s);

      // Step 3: the group fractions of the pure component.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 4: the sum is not kept: r takes its power.
      finishL(g, a, lnPower, a.r(j, s), j, s);
    }
  }
}

}  // namespace vorax
