// Group size set-up with alkyl-chain correction (UNIFAC-type models).
//
// For every component of every data set: the volume r = sum of R(k) N(k) and surface
// q = sum of Q(k) N(k) over the groups, the total group count T, the group fractions
// X(k) = N(k) / T of the pure component, and, for coordination number 10,
//   l = 5 (r - q) - (r - 1)        K = l + ln r + 5 q ln(q / r).
// The four alkyl groups C, CH, CH2 and CH3, known by their volumes 0.2195, 0.4469, 0.6744 and
// 0.9011, have R and Q multiplied by a chain factor when the component holds a saturated carbon
// chain of two or more carbons. The chain length is the smaller of the alkyl group count and the
// carbons left after two per double-bond equivalent, the equivalents coming from the element list.
//
// The two routines differ only in their arrays, VORAX_GM11PS_<array> and VORAX_GM11VT_<array>:
//   Q  GROUP_SURFACE   group surface parameter (read)
//   q  SURFACE         component surface (written)
//   R  GROUP_VOLUME    group volume parameter (read)
//   r  VOLUME          component volume (written)
//   T  TOTAL_COUNT     total group count (written)
//   X  FRACTIONS       group fractions (written)
//   N  COUNTS          group counts (read; missing reset to 0)
//   K  CONSTANT        combinatorial constant (written)
//   l  L               (written)
//      ATOMIC_NUMBERS, ATOM_COUNTS  the element lists (read), the same arrays for both
//
// Special cases: NG = 0 or nset < 1 writes nothing. A count whose magnitude is at least the
// marker is missing and is overwritten with 0 in the host's array. A parameter equal to the
// marker leaves its contribution out. l and K are written only when 0 < r, q < marker; otherwise
// they keep what they held. A chain length that is not a number, infinite or beyond the 64-bit
// integer range gives no correction. Beyond a length of 250 the factor is negative and is used
// as it is. No warning is issued.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "exports/routines.hpp"
#include "other_models/chain_slots.hpp"
#include "other_models/group_contribution.hpp"

namespace vorax {
namespace {

using other_models::GroupProblem;

using other_models::ChainSlots;
using other_models::kChainSlotsPS;
using other_models::kChainSlotsVT;

constexpr double kMatchTolerance = 1e-05;
// Published UNIFAC volumes of C, CH, CH2 and CH3, in the order they are tried.
constexpr double kAlkylVolumes[] = {0.2195, 0.4469, 0.6744, 0.9011};
// The elements whose atom counts enter the double-bond equivalents.
enum Element { kCarbon, kHydrogen, kNitrogen, kFluorine, kChlorine, kBromine, kIodine, kElements };
// The last entry stands for no element: nothing is near it.
constexpr double kAtomicNumbers[kElements + 1] = {
    6, 1, 7, 9, 17, 35, 53, std::numeric_limits<double>::quiet_NaN()};

// Chain-factor coefficients of s^0.5, s^1.5, s^0.75, s^1.25 and s: the correlation's
// single-precision values widened to double, which is what the results are defined with.
constexpr double kRootCoefficient = -0.36983001232147217;     // -0.36983f
constexpr double kRootCubeCoefficient = 0.05536000058054924;  // 0.05536f
constexpr double kPower075Coefficient = 1.0286999940872192;   // 1.0287f
constexpr double kPower125Coefficient = 0.41644999384880066;  // 0.41645f
constexpr double kLinearCoefficient = 1.0198999643325806;     // 1.0199f
static_assert(kRootCoefficient == static_cast<double>(-0.36983f));
static_assert(kRootCubeCoefficient == static_cast<double>(0.05536f));
static_assert(kPower075Coefficient == static_cast<double>(1.0287f));
static_assert(kPower125Coefficient == static_cast<double>(0.41645f));
static_assert(kLinearCoefficient == static_cast<double>(1.0199f));
constexpr double kChainFactorCap = 4;
constexpr double kTruncationAllowance = 0.01;
constexpr double kHalfCoordination = 5;

bool near(double x, double reference) { return std::fabs(x - reference) <= kMatchTolerance; }

// The element of each whole atomic number up to 53 whose atom count enters the double-bond
// equivalents, kElements for the others.
constexpr int kLargestAtomicNumber = 53;
static_assert(kAtomicNumbers[kIodine] == kLargestAtomicNumber);
constexpr auto kElementOfNumber = [] {
  std::array<std::uint8_t, kLargestAtomicNumber + 1> table{};
  for (auto& element : table) element = kElements;
  for (int element = 0; element < kElements; ++element) {
    table[static_cast<std::size_t>(kAtomicNumbers[element])] = static_cast<std::uint8_t>(element);
  }
  return table;
}();

// The element an atomic number lies within the match tolerance of, kElements for none. The
// numbers are whole and far apart, so only the whole number nearest to x can match, and it is
// looked up rather than each number tried in turn (no jump per element).
int elementOf(double atomicNumber) {
  const bool inTable = atomicNumber > 0.5 && atomicNumber < kLargestAtomicNumber + 0.5;
  const double x = inTable ? atomicNumber : 0.0;
  const int candidate = kElementOfNumber[static_cast<std::size_t>(x + 0.5)];
  return near(atomicNumber, kAtomicNumbers[candidate]) ? candidate : kElements;
}

// Every table value is tested (the tests only read), so the answer needs no jump per value.
bool isAlkylGroup(double R) {
  int matches = 0;
  for (double volume : kAlkylVolumes) matches += static_cast<int>(near(R, volume));
  return matches != 0;
}

// The smaller of two reals, not a number when either is: an element list or a count that is
// not a number then gives no chain length rather than one taken from the other operand.
double smaller(double x, double y) {
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
  return y < x ? y : x;
}

// m + 0.01 truncated toward zero, kept when it is at least 2. A real that is not a number,
// infinite or outside the 64-bit integer range has no integer to truncate to (the conversion
// would be undefined), so it gives no chain.
host::Index chainLengthOf(double m) {
  const double x = m + kTruncationAllowance;
  if (!(std::fabs(x) < 0x1p63)) return 0;
  const auto length = static_cast<host::Index>(x);
  return length > 1 ? length : 0;
}

// Step 3: the saturated chain length from the alkyl count and the element list, 0 for none.
host::Index saturatedChainLength(double alkylCount, const host::ComponentRecordArray& Z,
                                 const host::ComponentRecordArray& A, host::Index j,
                                 host::Index s) {
  if (alkylCount == 0) return 0;

  // Step 3.1: the list ends at its first atomic number 0; a later entry for an element
  // replaces an earlier one.
  double atoms[kElements + 1] = {};  // the last for entries of no element counted
  for (host::Index e = 1; e <= GroupProblem::kElementListLength; ++e) {
    const double atomicNumber = Z(e, j, s);
    if (atomicNumber == 0) break;
    atoms[elementOf(atomicNumber)] = A(e, j, s);
  }
  const double nC = atoms[kCarbon], nH = atoms[kHydrogen], nN = atoms[kNitrogen],
               nF = atoms[kFluorine], nCl = atoms[kChlorine], nBr = atoms[kBromine],
               nI = atoms[kIodine];

  // Step 3.2: the double-bond equivalents D, summed left to right as written; the chain is the
  // smaller of the alkyl count and the carbons left after two per equivalent.
  if (!(nC + nH + nN + nF + nCl + nBr + nI > 0)) return 0;
  const double D = (2 - nH - nN - nF - nCl - nBr - nI + (nC + nN) + (nC + nN)) * 0.5;
  return chainLengthOf(smaller(alkylCount, nC - D - D));
}

// Step 4: the chain factor of a chain of `length` carbons (at least 2), capped at 4 and not
// bounded below. Evaluated in this order so that every host gets the same bits.
double chainFactor(host::Index length) {
  const double s = static_cast<double>(length);
  const double a = kPower075Coefficient * std::pow(s, 0.75);
  const double b = std::pow(s, 1.25) * kPower125Coefficient;
  const double u = ((a + 1) + b) - kLinearCoefficient * s;
  const double w = (kRootCoefficient - kRootCubeCoefficient * s) * std::sqrt(s);
  const double f = w + u;
  return f > kChainFactorCap ? kChainFactorCap : f;
}

// The chain factors of one call, each computed once: the factor is a function of the chain
// length alone, and components share a few lengths. Lengths beyond the table are computed each
// time. A factor is the same bits whenever it is computed, so keeping it changes nothing.
class ChainFactors {
 public:
  double of(host::Index length) {
    if (length >= kKept) return chainFactor(length);
    if (!known_[length]) {
      factor_[length] = chainFactor(length);
      known_[length] = true;
    }
    return factor_[length];
  }

 private:
  static constexpr host::Index kKept = 256;
  double factor_[kKept];
  bool known_[kKept] = {};
};

// The arrays of one routine.
struct ChainArrays {
  host::DataSetRecordArray Q, R;
  host::ComponentArray q, r, T;
  host::ComponentRecordArray X, N;
  host::ComponentArray K, l;
  host::ComponentRecordArray Z, A;
};

// Step 7: a size sum that is 0, negative, missing or not a number leaves l and K as they were.
// l is formed as (r - q) 5 + 1 - r, whose rounding differs in the last bit from other groupings
// of the same expression.
void writeCombinatorial(const ChainArrays& a, double rj, double qj, double marker, host::Index j,
                        host::Index s) {
  if (rj < marker && qj < marker && rj > 0 && qj > 0) {
    const double lj = (rj - qj) * kHalfCoordination + 1 - rj;
    a.l(j, s) = lj;
    a.K(j, s) = lj + std::log(rj) + kHalfCoordination * qj * std::log(qj / rj);
  }
}

// Whether data set s may take the two-lane path: no more groups than the table holds, and every
// array written apart from the others.
bool lanesApart(const GroupProblem& g, const ChainArrays& a, host::Index s) {
  using other_models::dataSetCells;
  return g.groups <= other_models::kTableGroups &&
         other_models::writesApart(
             {dataSetCells(a.q, s), dataSetCells(a.r, s), dataSetCells(a.T, s),
              dataSetCells(a.X, s), dataSetCells(a.N, s), dataSetCells(a.K, s),
              dataSetCells(a.l, s)},
             {dataSetCells(a.Q, s), dataSetCells(a.R, s), dataSetCells(a.Z, s),
              dataSetCells(a.A, s)});
}

// Components j0 and j1 (j1 may be j0 again) of data set s on the two-lane path: steps 1 to 7 with
// the counts and sums in registers, each result stored once, as the definition leaves it.
void chainPair(const GroupProblem& g, const ChainArrays& a, const other_models::GroupTable& table,
               other_models::Lanes* counts, ChainFactors& factors, host::Index j0, host::Index j1,
               host::Index s) {
  using other_models::Lanes;
  // Step 2: the alkyl count. A group that is not alkyl adds +0, and an alkyl group's count of 0
  // (either sign) is added as it is: the count starts from +0 and is never -0, so neither
  // changes it.
  Lanes alkylCount = host::both(0.0);
  other_models::readCounts(a.N, g.groups, j0, j1, s, g.marker, counts,
                           [&](std::size_t i, Lanes count) {
                             alkylCount = alkylCount + other_models::keep(table.alkyl[i], count);
                           });

  // Steps 3 and 4: the saturated chain length and its factor (1 without a chain, which leaves
  // every product as it is).
  const host::Index j[2] = {j0, j1};
  Lanes factor = host::both(1.0);
  for (int lane = 0; lane < 2; ++lane) {
    const host::Index length = saturatedChainLength(alkylCount[lane], a.Z, a.A, j[lane], s);
    if (length > 1) factor[lane] = factors.of(length);
  }

  // Steps 5 and 6: the sums and the group fractions.
  other_models::LaneSums sum;
  for (host::Index k = 1; k <= g.groups; ++k) {
    const auto i = static_cast<std::size_t>(k - 1);
    if (table.bounded) {
      sum.add<true, true, true>(table, i, counts[i], factor);
    } else {
      sum.add<true, true, false>(table, i, counts[i], factor);
    }
  }
  other_models::writeFractionLanes(a.X, counts, sum.T, g.groups, j0, j1, s);

  for (int lane = 0; lane < (j1 != j0 ? 2 : 1); ++lane) {
    a.q(j[lane], s) = sum.q[lane];
    a.r(j[lane], s) = sum.r[lane];
    a.T(j[lane], s) = sum.T[lane];
    writeCombinatorial(a, sum.r[lane], sum.q[lane], g.marker, j[lane], s);
  }
}

void chainSetup(const ChainSlots& slot, host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const ChainArrays a{.Q = g.groupParameter(slot.Q),
                      .R = g.groupParameter(slot.R),
                      .q = g.component(slot.q),
                      .r = g.component(slot.r),
                      .T = g.component(slot.T),
                      .X = g.componentGroups(slot.X),
                      .N = g.componentGroups(slot.N),
                      .K = g.component(slot.K),
                      .l = g.component(slot.l),
                      .Z = g.elementList(slot.atomicNumbers),
                      .A = g.elementList(slot.atomCounts)};
  const double marker = g.marker;
  if (g.n < 1) return;
  ChainFactors factors;
  other_models::GroupTable table;
  other_models::Lanes counts[other_models::kTableGroups];

  for (host::Index s = 1; s <= nset; ++s) {
    if (lanesApart(g, a, s)) {
      table.read(a.R, &a.Q, g.groups, s, marker);
      for (host::Index k = 1; k <= g.groups; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        table.alkyl[i] = isAlkylGroup(table.R[i][0]) ? other_models::LaneMask{-1, -1}
                                                     : other_models::LaneMask{0, 0};
      }
      for (host::Index j0 = 1; j0 <= g.n; j0 += 2) {
        chainPair(g, a, table, counts, factors, j0, j0 < g.n ? j0 + 1 : j0, s);
      }
      continue;
    }
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums start from 0 in the host's cells.
      a.q(j, s) = 0.0;
      a.r(j, s) = 0.0;
      a.T(j, s) = 0.0;

      // Step 2: the volume parameter is not tested against the marker here.
      double alkylCount = 0;
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = other_models::groupCount(a.N, k, j, s, marker);
        if (count != 0 && isAlkylGroup(a.R(k, s))) alkylCount = alkylCount + count;
      }

      // Steps 3 and 4: the saturated chain length, and its factor (1 without a chain).
      const host::Index length = saturatedChainLength(alkylCount, a.Z, a.A, j, s);
      const bool corrected = length > 1;
      const double c = corrected ? factors.of(length) : 1;

      // Step 5: the sums are kept in the host's cells as they grow.
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = other_models::groupCount(a.N, k, j, s, marker);
        if (count == 0) continue;
        a.T(j, s) = a.T(j, s) + count;
        const double Qk = a.Q(k, s);
        const double Rk = a.R(k, s);
        if (corrected && isAlkylGroup(Rk)) {
          if (Qk != marker) a.q(j, s) = a.q(j, s) + Qk * c * count;
          if (Rk != marker) a.r(j, s) = a.r(j, s) + Rk * c * count;
        } else {
          other_models::addContribution(a.q, j, s, Qk, count, marker);
          other_models::addContribution(a.r, j, s, Rk, count, marker);
        }
      }

      // Step 6: the group fractions of the pure component.
      other_models::writeGroupFractions(a.X, a.N, a.T(j, s), g.groups, j, s);

      // Step 7: l and K from the sums as the cells hold them.
      writeCombinatorial(a, a.r(j, s), a.q(j, s), marker, j, s);
    }
  }
}

}  // namespace

void groupSizeChainSetupPS(host::Index nset) { chainSetup(kChainSlotsPS, nset); }
void groupSizeChainSetupVT(host::Index nset) { chainSetup(kChainSlotsVT, nset); }

}  // namespace vorax
