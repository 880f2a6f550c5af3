// Group size set-up with volume exponent (modified UNIFAC-type models).
//
// For every component of every data set: the volume r = sum of R(k) N(k) over the groups, the
// total group count T and the group fractions X(k) = N(k) / T of the pure component, and the
// power of r the model uses with the logarithms it needs.
//
//   GM13G, exponent 0.75, groups with volume R and surface Q:
//     reads  495 R, 496 Q, 502 N (missing counts reset to 0)
//     writes 497 r, 498 r^0.75, 499 q = sum of Q(k) N(k), 500 X, 501 T,
//            504 ln r, 505 0.75 ln r, 506 ln q
//   GM13L, exponent 2/3, groups with volume R only:
//     reads  484 R, 490 N (missing counts reset to 0)
//     writes 486 r, replaced by P = r^(2/3), 488 X, 489 T, 492 ln P
// Slot 503 (GM13G) and slots 485, 487 and 491 (GM13L) lie among these and are not touched.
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

// What a model with a group surface parameter adds: Q and its sum q, and the power of r that it
// keeps beside r, cleared together with the sums.
struct SurfaceArrays {
  host::DataSetRecordArray Q;
  host::ComponentArray q;
  host::ComponentArray rPower;
};

// Steps 1 to 4 of both routines, for one or two group parameters (`surface` null for one). The
// finishing step `finish(j, s, r)` runs only for a usable volume, 0 < r < marker; a volume that
// is 0, negative, missing or not a number ends the component after its fractions.
template <class Finish>
void exponentSkeleton(const GroupProblem& g, host::Index nset, const SizeArrays& a,
                      const SurfaceArrays* surface, Finish&& finish) {
  const double marker = g.marker;
  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1.
      a.r(j, s) = 0.0;
      a.T(j, s) = 0.0;
      if (surface) {
        surface->rPower(j, s) = 0.0;
        surface->q(j, s) = 0.0;
      }

      // Step 2: the sums are kept in the host's cells as they grow.
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = other_models::groupCount(a.N, k, j, s, marker);
        if (count == 0) continue;
        a.T(j, s) = a.T(j, s) + count;
        other_models::addContribution(a.r(j, s), a.R(k, s), count, marker);
        if (surface) {
          other_models::addContribution(surface->q(j, s), surface->Q(k, s), count, marker);
        }
      }

      // Step 3.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 4.
      const double r = a.r(j, s);
      if (r < marker && r > 0) finish(j, s, r);
    }
  }
}

SizeArrays sizeArrays(const GroupProblem& g, host::Index R, host::Index r, host::Index X,
                      host::Index T, host::Index N) {
  return {g.groupParameter(R), g.component(r), g.componentGroups(X), g.component(T),
          g.componentGroups(N)};
}

}  // namespace

void groupSizeExponentSetupG(host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const SizeArrays a = sizeArrays(g, 495, 497, 500, 501, 502);
  const SurfaceArrays surface{g.groupParameter(496), g.component(499), g.component(498)};
  const host::ComponentArray lnR = g.component(504);
  const host::ComponentArray exponentLnR = g.component(505);
  const host::ComponentArray lnQ = g.component(506);

  exponentSkeleton(g, nset, a, &surface, [&](host::Index j, host::Index s, double r) {
    surface.rPower(j, s) = std::pow(r, kExponentG);
    const double logR = std::log(r);
    lnR(j, s) = logR;
    exponentLnR(j, s) = kExponentG * logR;
    const double q = surface.q(j, s);
    if (q < g.marker && q > 0) lnQ(j, s) = std::log(q);
  });
}

void groupSizeExponentSetupL(host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const SizeArrays a = sizeArrays(g, 484, 486, 488, 489, 490);
  const host::ComponentArray lnPower = g.component(492);

  exponentSkeleton(g, nset, a, nullptr, [&](host::Index j, host::Index s, double r) {
    // The sum is not kept: r takes its power, which the model uses in its place.
    const double P = std::pow(r, kExponentL);
    a.r(j, s) = P;
    lnPower(j, s) = std::log(P);
  });
}

}  // namespace vorax
