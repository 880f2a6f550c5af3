// NRTL set-up.
//
// Makes values 3 and 4 of the NRTL pair vectors equal for (i, j) and (j, i) in every data set.
// Value 3 is the pair's non-randomness factor alpha, which the host leaves at 0.3 where no value
// was given. A side that was not given takes the other side's value; where both were given and
// differ, side (i, j) with i < j wins and a warning names the pair.
//
// Reads  VORAX_GM15_PARAMETERS    NRTL parameter array (8 values per ordered pair), values 3, 4
//        VORAX_CLOC_IDENTIFIERS   component identifiers, for the warnings
//        HOST_RCON, the symmetry tolerance t
// Writes VORAX_GM15_PARAMETERS    values 3 and 4 of both sides of every pair (i, j), i < j.
//                                 Values 1, 2 and 5 to 8 and the diagonal pairs are never
//                                 touched.
// Calls  HOST_OPTGET, then HOST_OPTUSE, on every call (also with no data set), handing them the
//        routine's own option area (48 bytes), auxiliary area (16 bytes) and flag word. They
//        persist as long as the library is loaded; the routine never reads them.
//
// Per data set, pass 1 reconciles alpha over all pairs, then pass 2 value 4.
// Not given: alpha within t of 0.3, a difference of exactly t included; value 4 exactly 0, so
// -0 too. The missing-value marker plays no part.
// Special cases: side (i, j) counts as given only when |alpha - 0.3| > t holds, so a NaN alpha
// there, or a NaN tolerance, takes side (j, i)'s value whatever it holds; a NaN alpha on side
// (j, i) alone counts as given and different, so side (i, j) wins with a warning. Two sides that
// were both not given take side (j, i)'s value.
// Warnings NRTL/3 and NRTL/4: pre-tested, then issued on a non-zero gate answer.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "pair_models/pair_reconciliation.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM15            "};
constexpr diag::Warning kAlphaWarning{
    .name = kName, .messageClass = 2, .messageNumber = 1, .records = 2};
constexpr diag::Warning kValue4Warning{
    .name = kName, .messageClass = 2, .messageNumber = 2, .records = 2};
constexpr std::string_view kAlphaHeading = "NRTL/3 BINARY PARAMETERS FOR COMPONENTS ";
constexpr std::string_view kValue4Heading = "NRTL/4 BINARY PARAMETERS FOR COMPONENTS ";

// The alpha the host leaves where none was given: the double nearest to 0.3.
constexpr double kDefaultAlpha = 0.3;

// The option services' areas, the host's to fill and read. Cells of 8 bytes keep them aligned
// for whatever the host lays into them.
std::int64_t optionArea[VORAX_OPTION_AREA_BYTES / VORAX_CELL_BYTES];
std::int64_t auxiliaryArea[VORAX_AUX_AREA_BYTES / VORAX_CELL_BYTES];
std::int64_t flagWord;
static_assert(sizeof optionArea == VORAX_OPTION_AREA_BYTES &&
              sizeof auxiliaryArea == VORAX_AUX_AREA_BYTES && sizeof flagWord == VORAX_CELL_BYTES);

// Side (i, j) holds a given alpha only when it lies farther than t from 0.3. Tested this way
// round, a NaN alpha or a NaN tolerance makes the comparison false, so the side is not given.
bool firstAlphaNotGiven(double alpha) {
  return !(std::fabs(alpha - kDefaultAlpha) > host::symmetryTolerance());
}

// Side (j, i) is not given when it lies within t of 0.3; here a NaN counts as given.
bool secondAlphaNotGiven(double alpha) {
  return std::fabs(alpha - kDefaultAlpha) <= host::symmetryTolerance();
}

// One pass over the pairs (i, j), i < j, of data set s in the definition's order: value v of
// both sides takes the value reconciledValue chooses, in place, after the warning of a conflict.
// A warning's gate may change any cell, so the order stays; the strided side is prefetched.
void reconcilePass(const host::PairArray& nrtl, const host::ComponentIds& ids, host::Index s,
                   host::Index v, const diag::Warning& warning, std::string_view heading,
                   pair_models::NotGiven firstNotGiven, pair_models::NotGiven secondNotGiven) {
  const host::Index n = nrtl.components();
  for (host::Index i = 1; i < n; ++i) {
    for (host::Index j = i + 1; j <= n; ++j) {
      pair_models::prefetchAhead(nrtl, v, v, i, j, s);
      const pair_models::Reconciled r = pair_models::reconciledValue(
          pair_models::sidesOf(nrtl, v, i, j, s), firstNotGiven, secondNotGiven);
      if (r.conflict) {
        pair_models::warnUnsymmetricPair(warning, {.text = heading}, ids, i, j, s, r.value);
      }
      pair_models::storeBothSides(nrtl, v, i, j, s, r.value);
    }
  }
}

}  // namespace

void nrtlSetup(host::Index nset) {
  // Step 1: both locations are taken before the services run and kept for the whole call.
  const host::Array parameters = host::parameterArray(VORAX_GM15_PARAMETERS_SLOT);
  const host::ComponentIds ids;

  // Steps 2 and 3: the option services, on every call. HOST_OPTUSE receives the option area as
  // HOST_OPTGET left it, and a flag word of 0 whatever an earlier call left there.
  HOST_OPTGET(optionArea, auxiliaryArea, HOST_CLOC);
  flagWord = 0;
  HOST_OPTUSE(optionArea, &flagWord);

  // Step 4: each data set by itself, with its own component count (n < 2: no pair).
  for (host::Index s = 1; s <= nset; ++s) {
    const host::PairArray nrtl(parameters, VORAX_GM15_PARAMETERS_CELLS, host::components());
    // Pass 1, alpha: all its warnings come before any of value 4.
    reconcilePass(nrtl, ids, s, 3, kAlphaWarning, kAlphaHeading, firstAlphaNotGiven,
                  secondAlphaNotGiven);
    // Pass 2, value 4.
    reconcilePass(nrtl, ids, s, 4, kValue4Warning, kValue4Heading, pair_models::zeroIsNotGiven,
                  pair_models::zeroIsNotGiven);
  }
}

}  // namespace vorax
