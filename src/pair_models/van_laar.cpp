// Van Laar set-up.
//
// Makes values 3 and 4 of the Van Laar pair vectors equal for (i, k) and (k, i) in every data
// set. Pair by pair, a side holding 0 is first filled from the other side, both values silently;
// then each value is checked, and where the sides still differ side (i, k) with i < k wins and a
// warning names the pair. So the warnings of one pair come together, value 3 before value 4.
//
// Reads  VORAX_GM041_PARAMETERS   Van Laar parameter array (6 values per ordered pair), values
//                                 3 and 4
//        VORAX_CLOC_IDENTIFIERS   component identifiers, for the warnings
// Writes VORAX_GM041_PARAMETERS   values 3 and 4 of pairs (i, k), i != k. Values 1, 2, 5 and 6
//                                 and the diagonal pairs are never touched.
//
// Not given: exactly 0, so -0 too; the missing-value marker plays no part. Two sides that are
// both 0 stay as they are (their signs included), as do two equal sides. A NaN side is given
// and differs from everything, so it never fills and a NaN on side (i, k) always warns.
// Warnings VANL/3 and VANL/4: pre-tested, then issued on a non-zero gate answer.
#include <string_view>

#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "pair_models/pair_reconciliation.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM04    1       "};

// The two reconciled values, each with its own warning.
struct CheckedValue {
  host::Index v;
  diag::Warning warning;
  std::string_view heading;
};
constexpr CheckedValue kCheckedValues[] = {
    {.v = 3,
     .warning = {.name = kName, .messageClass = 2, .messageNumber = 1, .records = 2},
     .heading = "VANL/3 BINARY PARAMETERS FOR COMPS "},
    {.v = 4,
     .warning = {.name = kName, .messageClass = 2, .messageNumber = 2, .records = 2},
     .heading = "VANL/4 BINARY PARAMETERS FOR COMPS "},
};

}  // namespace

void vanLaarSetup(host::Index nset) {
  const host::Array parameters = host::parameterArray(VORAX_GM041_PARAMETERS_SLOT);
  const host::ComponentIds ids;

  for (host::Index s = 1; s <= nset; ++s) {
    const host::PairArray vanLaar(parameters, VORAX_GM041_PARAMETERS_CELLS, host::components());
    const host::Index n = vanLaar.components();
    for (host::Index i = 1; i < n; ++i) {
      for (host::Index k = i + 1; k <= n; ++k) {
        // In the definition's order (a warning's gate may change any cell), with the strided
        // side's values 3 and 4 prefetched a few pairs ahead.
        pair_models::prefetchAhead(vanLaar, 3, 4, i, k, s);
        // Steps 1 and 2: both values are filled before either is checked. Values 3 and 4 are
        // adjacent cells, so both are read, filled and stored as one pair of lanes.
        static_assert(kCheckedValues[1].v == kCheckedValues[0].v + 1);
        constexpr host::Index v = kCheckedValues[0].v;
        const pair_models::LaneSides filled = pair_models::filledFromOtherSide(
            {.first = vanLaar.realPair(v, i, k, s), .second = vanLaar.realPair(v, k, i, s)});
        vanLaar.setRealPair(v, i, k, s, filled.first);
        vanLaar.setRealPair(v, k, i, s, filled.second);
        // Steps 3 and 4: side (i, k) wins a remaining difference, warned or not. Where the
        // filled sides agree in both values there is nothing to warn or copy (equal sides stay
        // as they are), which is most pairs.
        if (pair_models::conflictLanes(filled) == 0) continue;
        for (const CheckedValue& c : kCheckedValues) {
          // Read from the cells: the warning of value 3 may have changed them.
          const pair_models::PairSides sides = pair_models::sidesOf(vanLaar, c.v, i, k, s);
          if (pair_models::inConflict(sides)) {
            pair_models::warnUnsymmetricPair(c.warning, {.text = c.heading}, ids, i, k, s,
                                             sides.first);
          }
          pair_models::storeSides(vanLaar, c.v, i, k, s, pair_models::firstSideKept(sides));
        }
      }
    }
  }
}

}  // namespace vorax
