// GMWIPB working copy.
//
// Writes a symmetric working copy of the binary parameter GMWIPB (three values per ordered pair)
// for every data set, leaving the source as it is. For each value m = 1, 2, 3 in turn and every
// pair (j, k), j < k: a side holding 0 takes the other side's value; where both were given and
// differ, side (j, k) wins and a warning names the pair. Diagonal pairs are copied unchanged.
//
// Reads  VORAX_GM23I_SOURCE       GMWIPB source array (3 values per ordered pair); never written
//        VORAX_GM23I_FLAGS        component flags, one real per component and data set
//        VORAX_CLOC_IDENTIFIERS   component identifiers, for the warnings
// Writes VORAX_GM23I_WORKING      GMWIPB working array, same layout; never read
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
#include "host/lanes.hpp"
#include "host/spans.hpp"
#include "pair_models/pair_reconciliation.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM23    I       "};
constexpr diag::Warning kWarning{.name = kName,
                                 .messageClass = 3,
                                 .messageNumber = 1,
                                 .records = 2,
                                 .pretest = diag::Pretest::SuppressionSwitch,
                                 .acceptance = diag::Acceptance::Positive};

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
  const host::Array sourceArray = host::parameterArray(VORAX_GM23I_SOURCE_SLOT);
  const host::Array flagArray = host::parameterArray(VORAX_GM23I_FLAGS_SLOT);
  const host::Array workingArray = host::parameterArray(VORAX_GM23I_WORKING_SLOT);
  const host::ComponentIds ids;

  for (host::Index s = 1; s <= nset; ++s) {
    const host::Index n = host::components();
    const host::PairArray source(sourceArray, VORAX_GM23I_SOURCE_CELLS, n);
    const host::PairArray working(workingArray, VORAX_GM23I_WORKING_CELLS, n);
    static_assert(VORAX_GM23I_SOURCE_CELLS == VORAX_GM23I_WORKING_CELLS);

    // Step 1: the excluded component of this data set, 0 when none is.
    const host::Index x = excludedComponent(host::ComponentArray(flagArray, n), n, s);

    // Pairs (j, k) and (j, k + 1) at once, one in each lane (host/lanes.hpp), where neither is
    // in conflict and the working array lies apart from the source; otherwise one after the
    // other in the definition's order. With no warning between them nothing outside the routine
    // runs, and with the arrays apart the stores change nothing the other pair reads.
    // (Only where there are pairs: a count below 2 has none, and no span to form.)
    const bool lanes = n >= 2 && host::writesApart({host::dataSetCells(working, s)},
                                                   {host::dataSetCells(source, s)});

    // Step 2: one pass per value, each with all its warnings before the next value's.
    for (host::Index m = 1; m <= VORAX_GM23I_SOURCE_CELLS; ++m) {
      const diag::PairHeading heading{.text = "GMWIPB(",
                                      .numbered = true,
                                      .number = m,
                                      .afterNumber = ",*) BINARY PARAMETERS FOR COMPONENTS "};
      const auto pairInOrder = [&](host::Index j, host::Index k) {
        const pair_models::PairSides sides = pair_models::sidesOf(source, m, j, k, s);
        // Both sides 0 give 0 itself, not the sign of either side.
        pair_models::Reconciled r =
            pair_models::reconciledValue(sides, pair_models::zeroIsNotGiven);
        r.value = ((sides.first == 0) & (sides.second == 0)) ? 0.0 : r.value;
        if (r.conflict) pair_models::warnUnsymmetricPair(kWarning, heading, ids, j, k, s, r.value);
        pair_models::storeBothSides(working, m, j, k, s, r.value);
      };
      const auto twoPairs = [&](host::Index j, host::Index k) {
        const double a0 = source(m, j, k, s), a1 = source(m, j, k + 1, s);
        const double b0 = source(m, k, j, s), b1 = source(m, k + 1, j, s);
        const pair_models::ReconciledLanes r = pair_models::reconciledValues(
            {.first = host::RealPair{a0, a1}, .second = host::RealPair{b0, b1}});
        if (r.conflicts != 0) {
          pairInOrder(j, k);
          pairInOrder(j, k + 1);
          return;
        }
        // Both sides 0 give +0.
        const host::RealPair v = host::fromPatterns(host::patterns(r.value) & ~r.neitherGiven);
        working(m, j, k, s) = v[0];
        working(m, k, j, s) = v[0];
        working(m, j, k + 1, s) = v[1];
        working(m, k + 1, j, s) = v[1];
      };
      for (host::Index j = 1; j <= n; ++j) {
        if (j == x) continue;
        working(m, j, j, s) = source(m, j, j, s);
        for (host::Index k = j + 1; k <= n;) {
          // In the definition's order (a warning's gate may change any cell), with the strided
          // side of both arrays prefetched a few pairs ahead.
          if (lanes && k < n && k != x && k + 1 != x) {
            for (host::Index ahead : {k, k + 1}) {
              pair_models::prefetchAhead(source, m, m, j, ahead, s);
              pair_models::prefetchAhead(working, m, m, j, ahead, s);
            }
            twoPairs(j, k);
            k += 2;
            continue;
          }
          if (k != x) {
            pair_models::prefetchAhead(source, m, m, j, k, s);
            pair_models::prefetchAhead(working, m, m, j, k, s);
            pairInOrder(j, k);
          }
          ++k;
        }
      }
    }
  }
}

}  // namespace vorax
