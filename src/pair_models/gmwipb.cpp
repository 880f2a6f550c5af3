// GMWIPB working copy.
//
// Writes a symmetric working copy of the binary parameter GMWIPB (three values per ordered pair)
// for every data set, leaving the source as it is. For each value m = 1, 2, 3 in turn and every
// pair (j, k), j < k: a side holding 0 takes the other side's value; where both were given and
// differ, side (j, k) wins and a warning names the pair. Diagonal pairs are copied unchanged.
//
// Reads  HOST_PLOC 238  GMWIPB source array (3 values per ordered pair); never written
//        HOST_PLOC 241  component flags, one real per component and data set
//        HOST_CLOC 2    component identifiers, for the warnings
// Writes HOST_PLOC 242  GMWIPB working array, same layout; never read
//
// Excluded component: per data set, the highest-numbered component whose flag is greater than 0
// (a NaN flag is not), only that one however many are flagged. Its pairs, its diagonal pair
// included, are neither read nor written, so their working cells keep what they held.
// Not given: exactly 0, so -0 too; the missing-value marker plays no part. Two sides that are
// both 0 give +0 on both working sides. A NaN side is given and differs from everything.
// Warning: pre-tested, then issued only on a gate answer greater than 0.
#include <string_view>

#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "pair_models/pair_reconciliation.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM23    I       "};
constexpr diag::Warning kWarning{
    kName, 3, 1, 2, diag::Pretest::SuppressionSwitch, diag::Acceptance::Positive};

// The highest-numbered component of data set s with a flag greater than 0, or 0 when none is.
host::Index excludedComponent(const host::ComponentArray& flags, host::Index n, host::Index s) {
  host::Index x = 0;
  for (host::Index c = 1; c <= n; ++c) {
    if (flags(c, s) > 0) x = c;
  }
  return x;
}

}  // namespace

void gmwipbWorkingCopy(host::Index nset) {
  const host::Array sourceArray = host::parameterArray(238);
  const host::Array flagArray = host::parameterArray(241);
  const host::Array workingArray = host::parameterArray(242);
  const host::ComponentIds ids;

  for (host::Index s = 1; s <= nset; ++s) {
    const host::Index n = host::components();
    const host::PairArray source(sourceArray, 3, n);
    const host::PairArray working(workingArray, 3, n);

    // Step 1.
    const host::Index x = excludedComponent(host::ComponentArray(flagArray, n), n, s);

    // Step 2: one pass per value, each with all its warnings before the next value's.
    for (host::Index m = 1; m <= 3; ++m) {
      const diag::PairHeading heading{"GMWIPB(", true, m, ",*) BINARY PARAMETERS FOR COMPONENTS "};
      for (host::Index j = 1; j <= n; ++j) {
        if (j == x) continue;
        working(m, j, j, s) = source(m, j, j, s);
        for (host::Index k = j + 1; k <= n; ++k) {
          if (k == x) continue;
          const pair_models::PairSides sides = pair_models::sidesOf(source, m, j, k, s);
          const auto warn = [&](double assumed) {
            pair_models::warnUnsymmetricPair(kWarning, heading, ids, j, k, s, assumed);
          };
          // Both sides 0 give 0 itself, not the sign of either side.
          const double value =
              sides.first == 0 && sides.second == 0
                  ? 0.0
                  : pair_models::reconciledValue(sides, pair_models::zeroIsNotGiven, warn);
          pair_models::storeBothSides(working, m, j, k, s, value);
        }
      }
    }
  }
}

}  // namespace vorax
