// Pair product matrix set-up (the GMSHXL model).
//
// Prepares, for every data set, the working data of the model whose binary parameter is the
// GMSHXL value k of each component pair. Every component gets a four-cell record and, where it
// was not given, a first factor A from two other component values. The pair product matrix M
// then holds on the diagonal U(i)^2, with the component product U = A B', and off the diagonal
// A(j) U(i) B'(j) (1 - k), the same value for (i, j) and (j, i).
//
// Reads  VORAX_GM02_FIRST_FACTOR        A(s, i); written where the fill rule supplies it
//        VORAX_GM02_SECOND_FACTOR       B(s, i)
//        VORAX_GM02_ALTERNATIVE_FACTOR  alternative second factor C(s, i)
//        VORAX_GM02_FILL_MULTIPLIER     Y(s, i)
//        VORAX_GM02_FILL_DIVISOR        X(i), one per component, shared by all data sets
//        VORAX_GM02_GMSHXL              K(i, j), one per ordered pair; never written
//        VORAX_CLOC_FORMULAS            component formulas, three cells each, taken as 64-bit
//                                       integers
//        VORAX_CLOC_IDENTIFIERS         component identifiers, for the warning
// Writes VORAX_GM02_RECORD              component record R(s, i): the formula cells as reals,
//                                       then the second factor candidate
//        VORAX_GM02_MATRIX              pair product matrix M(i, j), one per ordered pair
// Calls  HOST_PARFETCH once per data set, before any other work on it, with the routine's own
//        data-set cell, control cells, constant 1 and result block. Cell 3 of the result block
//        is the alternative-factor switch: non-zero, the second factor in use B' is record cell 4
//        (C, or B where C is missing); zero, B' is B. The component count, the marker and the
//        array locations are taken on entry: the service is relied on to leave them as they are.
//
// Special cases (every test an exact comparison; MARK is the missing-value marker):
//   - A is missing only when it equals MARK: -MARK is a given first factor. It is filled as
//     (894.4499999999999 / X + 5.7) Y when X and Y both differ from MARK.
//   - With the switch on, C and B' are missing when |value| equals MARK, so -MARK is missing
//     too; with it off, B' = B is missing only when it equals MARK, and cell 4 keeps C as it is.
//   - A component whose A or B' is missing is not usable: it gets no diagonal cell and no pair,
//     and its matrix cells keep what they held.
//   - K(i, j) governs the pair; K(j, i) is used only where K(i, j) is zero. Two non-zero sides
//     that differ draw the warning, and the pair uses K(i, j) whether or not it is issued.
//   - A NaN is neither missing nor zero: a NaN factor leaves its component usable, a NaN k
//     counts as non-zero, and a NaN K(i, j) against a non-zero K(j, i) draws the warning.
//   - A data set without a pair of non-zero k has M(1, 1) set to +0, even when component 1 is not
//     usable. With no component there is no M(1, 1), and nothing is written.
//   - Record cells 1 to 3 hold component i's own formula in every data set: the host keeps one
//     formula per component, not one per data set.
//   - The data sets run 1 to nset by the routine's own count, whatever the host leaves in the
//     data-set cell; the warning reports that count.
// Warning: GMSHXL not symmetric, pre-tested, issued on a non-zero gate answer.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "host/lanes.hpp"
#include "host/spans.hpp"
#include "pair_models/pair_reconciliation.hpp"
#include "pair_models/pair_sweep.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM02            "};
constexpr diag::Warning kUnsymmetricWarning{
    .name = kName, .messageClass = 2, .messageNumber = 1, .records = 2};
constexpr std::string_view kHeading = "GMSHXL BINARY PARAMETERS FOR COMPONENTS ";

// The parameter set the host is asked about, named like a routine: code and qualifier in two
// blank-filled halves of 8 characters.
constexpr diag::RoutineName kFetchName{"GMXS    H       "};

// The fill rule's constant is one unit in the last place below the double nearest to 894.45;
// written as its bit pattern so no decimal conversion can round it to that neighbour.
constexpr double kFillNumerator = std::bit_cast<double>(std::uint64_t{0x408BF39999999999});
constexpr double kFillOffset = 5.7;

// The routine's persistent cells, handed to HOST_PARFETCH by reference. They live as long as the
// library is loaded; only the data-set and control cells are set, before every call.
std::int64_t datasetCell;
std::int64_t control1;  // argument 3
std::int64_t control2;  // argument 4
std::int64_t control3;  // argument 6
std::int64_t control4;  // argument 8
constexpr std::int64_t kOne = 1;
std::int64_t resultBlock[VORAX_PARFETCH_RESULT_CELLS];
constexpr int kSwitchCell = 3;

// Step 1: asks the host for data set s and returns the alternative-factor switch. The host may
// change every cell it is handed, so the data-set and control cells are set again before each
// call; the result block is the host's to fill and is not cleared.
bool alternativeFactorSwitch(host::Index s) {
  datasetCell = s;
  control1 = 1;
  control2 = 0;
  control3 = 0;
  control4 = 0;
  HOST_PARFETCH(&datasetCell, kFetchName.text, &control1, &control2, resultBlock, &control3, &kOne,
                &control4);
  return resultBlock[kSwitchCell - 1] != 0;
}

}  // namespace

void pairProductSetup(host::Index nset) {
  if (nset < 1) return;
  const host::Index n = host::components();
  const double marker = host::missingMarker();
  const host::ComponentArray A(host::parameterArray(VORAX_GM02_FIRST_FACTOR_SLOT), n);
  const host::ComponentArray B(host::parameterArray(VORAX_GM02_SECOND_FACTOR_SLOT), n);
  const host::ComponentArray C(host::parameterArray(VORAX_GM02_ALTERNATIVE_FACTOR_SLOT), n);
  const host::ComponentArray Y(host::parameterArray(VORAX_GM02_FILL_MULTIPLIER_SLOT), n);
  const host::Array X = host::parameterArray(VORAX_GM02_FILL_DIVISOR_SLOT);
  const host::PairArray K(host::parameterArray(VORAX_GM02_GMSHXL_SLOT), VORAX_GM02_GMSHXL_CELLS, n);
  const host::PairArray M(host::parameterArray(VORAX_GM02_MATRIX_SLOT), VORAX_GM02_MATRIX_CELLS, n);
  const host::ComponentRecordArray R(host::parameterArray(VORAX_GM02_RECORD_SLOT),
                                     VORAX_GM02_RECORD_CELLS, n);
  const host::ComponentFormulas formulas;
  const host::ComponentIds ids;

  // The routine's own count runs the data sets: the host may leave anything in the data-set
  // cell, and following it could repeat data sets without end or skip them.
  for (host::Index s = 1; s <= nset; ++s) {
    // Step 1: the host's parameter fetch for this data set, which sets the switch.
    const bool alternative = alternativeFactorSwitch(s);

    // Step 2: component records and the first factor's fill.
    for (host::Index i = 1; i <= n; ++i) {
      const host::Formula formula = formulas(i);
      for (host::Index c = 1; c <= VORAX_CLOC_FORMULAS_CELLS; ++c) {
        R(c, i, s) = static_cast<double>(formula.cell[c - 1]);
      }
      R(4, i, s) = C(i, s);
      if (alternative && std::fabs(R(4, i, s)) == marker && std::fabs(B(i, s)) != marker) {
        R(4, i, s) = B(i, s);
      }
      if (A(i, s) == marker && X(i) != marker && Y(i, s) != marker) {
        A(i, s) = (kFillNumerator / X(i) + kFillOffset) * Y(i, s);
      }
    }

    // Step 3: the matrix over the usable components.
    const auto secondFactor = [&](host::Index c) -> double {
      return alternative ? R(4, c, s) : B(c, s);
    };
    const auto usable = [&](host::Index c) {
      const double b = secondFactor(c);
      return A(c, s) != marker && (alternative ? std::fabs(b) != marker : b != marker);
    };
    // Pair (i, j), j > i, with U = U(s, i), cell by cell in the definition's order.
    bool nonZero = false;
    const auto pairInOrder = [&](host::Index i, host::Index j, double U) {
      if (!usable(j)) return;
      // A zero K(i, j) takes K(j, i) unchecked; otherwise K(i, j) governs, and a non-zero
      // K(j, i) that differs from it is reported.
      const pair_models::Reconciled r = pair_models::reconciledValue(
          pair_models::sidesOf(K, 1, i, j, s), pair_models::zeroIsNotGiven);
      if (r.conflict) {
        pair_models::warnUnsymmetricPair(kUnsymmetricWarning, {.text = kHeading}, ids, i, j, s,
                                         r.value);
      }
      const double k = r.value;
      // A selection, not a jump: on host data a quarter of the pairs have k = 0, at random.
      nonZero |= (k != 0);
      // Multiplied in this order, so every host gets the same rounding.
      const double v = ((A(j, s) * U) * secondFactor(j)) * (1 - k);
      M(1, i, j, s) = v;
      M(1, j, i, s) = v;
    };

    // Pairs (i, j) and (i, j + 1) at once, one in each lane (host/lanes.hpp), where both
    // components are usable and neither pair draws the warning; otherwise, or where the matrix
    // shares cells with an array the pass reads, one after the other in the definition's order.
    // With no warning between them nothing outside the routine runs, and with the matrix apart
    // from what the pass reads, its stores change nothing the other pair reads: each lane makes
    // its pair's tests and products in the definition's order, and element-wise IEEE operations
    // give the scalar bits.
    // (Only where there are pairs: a count below 2 has none, and no span to form.)
    const bool lanes =
        n >= 2 &&
        host::writesApart({host::dataSetCells(M, s)},
                          {host::dataSetCells(A, s),
                           alternative ? host::dataSetCells(R, s) : host::dataSetCells(B, s),
                           host::dataSetCells(K, s)});
    const host::RealPair markers = host::both(marker);
    const auto twoPairs = [&](host::Index i, host::Index j, double U) {
      const host::RealPair a = {K(1, i, j, s), K(1, i, j + 1, s)};
      const host::RealPair b = K.realPair(1, j, i, s);  // (j, i) and (j + 1, i), adjacent
      const host::RealPair Aj = host::loadRealPair(A.bytes(j, s));
      const host::RealPair Bj = alternative ? host::RealPair{R(4, j, s), R(4, j + 1, s)}
                                            : host::loadRealPair(B.bytes(j, s));
      const host::PatternPair usableBoth =
          host::mask(Aj != markers) &
          (alternative ? host::mask(host::magnitude(Bj) != markers) : host::mask(Bj != markers));
      const pair_models::ReconciledLanes r =
          pair_models::reconciledValues({.first = a, .second = b});
      if (host::laneBits(usableBoth) != 3 || r.conflicts != 0) {
        pairInOrder(i, j, U);
        pairInOrder(i, j + 1, U);
        return;
      }
      const host::RealPair k = r.value;
      nonZero |= host::anyLane(k != host::both(0.0));
      const host::RealPair v = ((Aj * host::both(U)) * Bj) * (host::both(1.0) - k);
      M(1, i, j, s) = v[0];
      M(1, i, j + 1, s) = v[1];
      M.setRealPair(1, j, i, s, v);
    };

    for (host::Index i = 1; i <= n; ++i) {
      if (!usable(i)) continue;
      const double U = A(i, s) * secondFactor(i);
      M(1, i, i, s) = U * U;
      host::Index j = i + 1;
      // In the definition's order (a warning's gate may change any cell). With one value per
      // pair, a line of the strided side holds the pairs of eight rows, which it serves from the
      // caches, so the two-lane walk goes without the prefetch (measured: faster without at
      // n = 1000, the same at 2000); one pair at a time, the strided side is prefetched a few
      // pairs ahead.
      if (lanes) {
        for (; j < n; j += 2) twoPairs(i, j, U);
      }
      for (; j <= n; ++j) {
        pair_models::prefetchAhead(K, 1, 1, i, j, s);
        pair_models::prefetchAhead(M, 1, 1, i, j, s);
        pairInOrder(i, j, U);
      }
    }

    // Step 4: a data set without a non-zero k gets M(1, 1) = +0. Without components the data
    // set has no M(1, 1): the cell there is the host's.
    if (!nonZero && n >= 1) M(1, 1, 1, s) = 0.0;
  }
}

}  // namespace vorax
