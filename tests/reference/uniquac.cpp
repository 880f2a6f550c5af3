// UNIQUAC set-up.
//
// Prepares the UNIQUAC model for every data set: completes each component's interaction surface
// parameter q' from its surface parameter q, derives l and the UNIQUAC component constant from
// the volume parameter r, q and q', and records the coefficient order of every ordered pair and
// the no-interaction flag of every component.
//
//   l        = (1 - r) + (r - q) z/2
//   constant = ((l + q') + ln r) + (z/2 q) (ln q - ln r),   z/2 = 5
// (z = 10, the lattice coordination number), each evaluated in this order.
//
// Arrays VORAX_GM07_<array>, one real per component and data set unless said otherwise:
// Reads  VOLUME r, SURFACE q, INTERACTION_SURFACE q'
//        PARAMETERS  UNIQUAC parameter array (7 values per ordered pair), a, b, c, d, e at
//                    values 1 to 4 and 7
// Writes INTERACTION_SURFACE  q' where it is missing
//        L l and CONSTANT the component constant, where r and q are usable
//        ORDERS      coefficient order of every pair (i, j), i != j (diagonal untouched)
//        FLAGS       no-interaction flag of component j (pairs (i, j), j second)
//
// Missing means exactly equal to the marker (HOST_RCON cell 1). A missing q' becomes q, even a
// missing or zero q. l and the constant are written only when r and q are both neither missing
// nor zero; otherwise their cells keep what they held. No sign is checked: a negative r or q
// gives a NaN constant, which is stored. A NaN r or q is neither missing nor zero.
// Warning: all orders of a data set 0 (always so with n < 2), pre-tested.
#include <cmath>

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "reference/coefficient_orders.hpp"
#include "reference/reference.hpp"

namespace vorax::reference {
namespace {

constexpr diag::RoutineName kName{"GM07            "};
constexpr diag::Warning kAllZeroWarning{
    .name = kName, .messageClass = 3, .messageNumber = 1, .records = 3};

// Half the lattice coordination number.
constexpr double kHalfCoordination = 5;

}  // namespace

void uniquacSetup(host::Index nset) {
  const host::Array rArray = host::parameterArray(VORAX_GM07_VOLUME_SLOT);
  const host::Array qArray = host::parameterArray(VORAX_GM07_SURFACE_SLOT);
  const host::Array qPrimeArray = host::parameterArray(VORAX_GM07_INTERACTION_SURFACE_SLOT);
  const host::Array lArray = host::parameterArray(VORAX_GM07_L_SLOT);
  const host::Array constantArray = host::parameterArray(VORAX_GM07_CONSTANT_SLOT);
  const host::Array parameters = host::parameterArray(VORAX_GM07_PARAMETERS_SLOT);
  const host::Array orders = host::parameterArray(VORAX_GM07_ORDERS_SLOT);
  const host::Array flags = host::parameterArray(VORAX_GM07_FLAGS_SLOT);

  for (host::Index s = 1; s <= nset; ++s) {
    // Step 1: the component count and the marker of this data set.
    const host::Index n = host::components();
    const double marker = host::missingMarker();
    const host::ComponentArray r(rArray, n);
    const host::ComponentArray q(qArray, n);
    const host::ComponentArray qPrime(qPrimeArray, n);
    const host::ComponentArray l(lArray, n);
    const host::ComponentArray constant(constantArray, n);

    // Step 2: component quantities.
    for (host::Index i = 1; i <= n; ++i) {
      // q' as completed here is the one the constant uses: kept, not read again after l is
      // stored, so a host that lays l over q' still gets q' in the constant.
      double qPrimeCompleted = qPrime(i, s);
      if (qPrimeCompleted == marker) {
        qPrimeCompleted = q(i, s);
        qPrime(i, s) = qPrimeCompleted;
      }
      const double ri = r(i, s);
      const double qi = q(i, s);
      // A missing or zero r or q has no logarithm to take: l and the constant stay as they were.
      if (ri != marker && qi != marker && ri != 0 && qi != 0) {
        const double li = (1 - ri) + (ri - qi) * kHalfCoordination;
        l(i, s) = li;
        constant(i, s) = ((li + qPrimeCompleted) + std::log(ri)) +
                         (kHalfCoordination * qi) * (std::log(qi) - std::log(ri));
      }
    }

    // Step 3: orders and flags, the flag belonging to the second component of each pair.
    const pair_models::OrderArrays arrays{
        .parameters = host::PairArray(parameters, VORAX_GM07_PARAMETERS_CELLS, n),
        .orders = host::PairArray(orders, VORAX_GM07_ORDERS_CELLS, n),
        .flags = host::ComponentArray(flags, n)};
    const bool allZero =
        pair_models::recordOrdersAndFlags(arrays, s, pair_models::FlaggedComponent::Second);

    // Step 4: the all-zero warning of the data set.
    if (allZero) {
      diag::issue(kAllZeroWarning, [&](const diag::Message& m) {
        diag::composeAllZero(m, "UNIQUAC BINARY PARAMETERS FOR ALL COMPONENT PAIRS ", nset, s);
      });
    }
  }
}

}  // namespace vorax::reference
