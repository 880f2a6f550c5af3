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

#include "reference/group_contribution.hpp"
#include "reference/reference.hpp"

namespace vorax::reference {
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

}  // namespace

void groupSizeExponentSetupG(host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const SizeArrays a{.R = g.groupParameter(VORAX_GM13G_GROUP_VOLUME_SLOT),
                     .r = g.component(VORAX_GM13G_VOLUME_SLOT),
                     .X = g.componentGroups(VORAX_GM13G_FRACTIONS_SLOT),
                     .T = g.component(VORAX_GM13G_TOTAL_COUNT_SLOT),
                     .N = g.componentGroups(VORAX_GM13G_COUNTS_SLOT)};
  const host::DataSetRecordArray Q = g.groupParameter(VORAX_GM13G_GROUP_SURFACE_SLOT);
  const host::ComponentArray q = g.component(VORAX_GM13G_SURFACE_SLOT);
  const host::ComponentArray rPower = g.component(VORAX_GM13G_VOLUME_POWER_SLOT);
  const host::ComponentArray lnR = g.component(VORAX_GM13G_LN_VOLUME_SLOT);
  const host::ComponentArray exponentLnR = g.component(VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT);
  const host::ComponentArray lnQ = g.component(VORAX_GM13G_LN_SURFACE_SLOT);

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums and the power start from 0.
      clearSums(a, j, s);
      rPower(j, s) = 0.0;
      q(j, s) = 0.0;

      // Step 2: the volume and the surface sum, group by group.
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = addGroup(g, a, k, j, s);
        if (count != 0) other_models::addContribution(q, j, s, Q(k, s), count, g.marker);
      }

      // Step 3: the group fractions of the pure component.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 4: the power of r and the logarithms, ln q only for a usable surface too.
      const double r = a.r(j, s);
      if (!usableVolume(r, g.marker)) continue;
      rPower(j, s) = std::pow(r, kExponentG);
      const double logR = std::log(r);
      lnR(j, s) = logR;
      exponentLnR(j, s) = kExponentG * logR;
      const double qj = q(j, s);
      if (qj < g.marker && qj > 0) lnQ(j, s) = std::log(qj);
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

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums start from 0.
      clearSums(a, j, s);

      // Step 2: the volume sum, group by group.
      for (host::Index k = 1; k <= g.groups; ++k) addGroup(g, a, k, j, s);

      // Step 3: the group fractions of the pure component.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 4: the sum is not kept: r takes its power, which the model uses in its place.
      const double r = a.r(j, s);
      if (!usableVolume(r, g.marker)) continue;
      const double P = std::pow(r, kExponentL);
      a.r(j, s) = P;
      lnPower(j, s) = std::log(P);
    }
  }
}

}  // namespace vorax::reference
