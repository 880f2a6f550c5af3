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
#include <cmath>
#include <limits>

#include "other_models/chain_slots.hpp"
#include "reference/group_contribution.hpp"
#include "reference/reference.hpp"

namespace vorax::reference {
namespace {

using other_models::GroupProblem;

using vorax::other_models::ChainSlots;
using vorax::other_models::kChainSlotsPS;
using vorax::other_models::kChainSlotsVT;

constexpr double kMatchTolerance = 1e-05;
// Published UNIFAC volumes of C, CH, CH2 and CH3, in the order they are tried.
constexpr double kAlkylVolumes[] = {0.2195, 0.4469, 0.6744, 0.9011};
// The elements whose atom counts enter the double-bond equivalents.
enum Element { kCarbon, kHydrogen, kNitrogen, kFluorine, kChlorine, kBromine, kIodine, kElements };
constexpr double kAtomicNumbers[kElements] = {6, 1, 7, 9, 17, 35, 53};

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

bool isAlkylGroup(double R) {
  for (double volume : kAlkylVolumes) {
    if (near(R, volume)) return true;
  }
  return false;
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
  double atoms[kElements] = {};
  for (host::Index e = 1; e <= GroupProblem::kElementListLength; ++e) {
    const double atomicNumber = Z(e, j, s);
    if (atomicNumber == 0) break;
    for (int element = 0; element < kElements; ++element) {
      if (near(atomicNumber, kAtomicNumbers[element])) {
        atoms[element] = A(e, j, s);
        break;
      }
    }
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

void chainSetup(const ChainSlots& slot, host::Index nset) {
  GroupProblem g;
  if (!other_models::readGroupProblem(nset, g)) return;
  const host::DataSetRecordArray Q = g.groupParameter(slot.Q);
  const host::DataSetRecordArray R = g.groupParameter(slot.R);
  const host::ComponentArray q = g.component(slot.q);
  const host::ComponentArray r = g.component(slot.r);
  const host::ComponentArray T = g.component(slot.T);
  const host::ComponentRecordArray X = g.componentGroups(slot.X);
  const host::ComponentRecordArray N = g.componentGroups(slot.N);
  const host::ComponentArray K = g.component(slot.K);
  const host::ComponentArray l = g.component(slot.l);
  const host::ComponentRecordArray Z = g.elementList(slot.atomicNumbers);
  const host::ComponentRecordArray A = g.elementList(slot.atomCounts);
  const double marker = g.marker;

  for (host::Index s = 1; s <= nset; ++s) {
    for (host::Index j = 1; j <= g.n; ++j) {
      // Step 1: the sums start from 0 in the host's cells.
      q(j, s) = 0.0;
      r(j, s) = 0.0;
      T(j, s) = 0.0;

      // Step 2: the volume parameter is not tested against the marker here.
      double alkylCount = 0;
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = other_models::groupCount(N, k, j, s, marker);
        if (count != 0 && isAlkylGroup(R(k, s))) alkylCount = alkylCount + count;
      }

      // Steps 3 and 4: the saturated chain length, and its factor (1 without a chain).
      const host::Index length = saturatedChainLength(alkylCount, Z, A, j, s);
      const bool corrected = length > 1;
      const double c = corrected ? chainFactor(length) : 1;

      // Step 5: the sums are kept in the host's cells as they grow.
      for (host::Index k = 1; k <= g.groups; ++k) {
        const double count = other_models::groupCount(N, k, j, s, marker);
        if (count == 0) continue;
        T(j, s) = T(j, s) + count;
        const double Qk = Q(k, s);
        const double Rk = R(k, s);
        if (corrected && isAlkylGroup(Rk)) {
          if (Qk != marker) q(j, s) = q(j, s) + Qk * c * count;
          if (Rk != marker) r(j, s) = r(j, s) + Rk * c * count;
        } else {
          other_models::addContribution(q, j, s, Qk, count, marker);
          other_models::addContribution(r, j, s, Rk, count, marker);
        }
      }

      // Step 6: the group fractions of the pure component.
      other_models::writeGroupFractions(X, N, T(j, s), g.groups, j, s);

      // Step 7: a size sum that is 0, negative, missing or not a number leaves l and K as they
      // were. l is formed as (r - q) 5 + 1 - r, whose rounding differs in the last bit from
      // other groupings of the same expression.
      const double rj = r(j, s);
      const double qj = q(j, s);
      if (rj < marker && qj < marker && rj > 0 && qj > 0) {
        const double lj = (rj - qj) * kHalfCoordination + 1 - rj;
        l(j, s) = lj;
        K(j, s) = lj + std::log(rj) + kHalfCoordination * qj * std::log(qj / rj);
      }
    }
  }
}

}  // namespace

void groupSizeChainSetupPS(host::Index nset) { chainSetup(kChainSlotsPS, nset); }
void groupSizeChainSetupVT(host::Index nset) { chainSetup(kChainSlotsVT, nset); }

}  // namespace vorax::reference
