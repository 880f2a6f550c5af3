// Wilson set-up.
//
// Prepares the Wilson model's binary parameters for every data set. Each ordered pair (i, j)
// has a pair vector of seven values: a, b, c, d, the lower and upper temperature bounds Tl and
// Tu, and e, defining ln A(T) = a + b/T + c ln T + d T + e/T^2 (T absolute).
//
// Reads  VORAX_GM03I_PARAMETERS  Wilson parameter array (7 values per ordered pair)
// Writes VORAX_GM03I_ORDERS      coefficient order of every pair (i, j), i != j (diagonal
//                                untouched)
//        VORAX_GM03I_FLAGS       no-interaction flag of every component (pairs with it first)
// No parameter is changed.
//
// Warnings, in loop order: for each pair, ln A too large ten degrees below the range, then ten
// degrees above it; after all pairs, the all-zero warning of the data set. The large-value
// warnings pass the diagnostic level as it was on entry and are not pre-tested.
//
// Special cases: a lower check temperature of 0 or below falls back to 273.15 K (0 degC), an
// upper one of 600 or above to 373.15 K (100 degC); an upper temperature of 0 or below is used
// as it is. A NaN temperature takes no fall-back and a NaN ln A gives no warning, since every
// comparison with a NaN is false. |ln A| equal to 10 gives no warning.
#include <bit>
#include <cmath>
#include <cstdint>

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "host/lanes.hpp"
#include "pair_models/coefficient_orders.hpp"

namespace vorax {
namespace {

using host::LaneMask;
using host::RealPair;

constexpr diag::RoutineName kName{"GM03    I       "};
constexpr double kLargeLnA = 10;
constexpr diag::Warning kAllZeroWarning{
    .name = kName, .messageClass = 3, .messageNumber = 1, .records = 3};

// ln A at temperature T, summed in this order so the result is the same on every host.
double lnA(const pair_models::TemperatureCoefficients& k, double T) {
  return (((k.a() + k.c() * std::log(T)) + k.b() / T) + k.d() * T) + k.e / (T * T);
}

// The constants of both checks, each the same in both lanes. GCC makes a constant pair whose
// lanes are equal from one lane (a load and an unpack) wherever it is used; read through a
// pointer the compiler cannot see through (the empty asm), each is one operand from memory.
struct CheckConstants {
  // The check temperatures: lane 0 from Tl, lane 1 from Tu.
  RealPair shifts = {-10, 10};
  RealPair signs = {1, -1};
  RealPair fallBackLimits = {0, -600};
  RealPair fallBacks = {273.15, 373.15};
  // The bounds of ln T.
  RealPair ln2 = {0.69314718055994531, 0.69314718055994531};
  // The tangent of ln m at m = 1.5: ln 1.5 + (m - 1.5) / 1.5 = m (2/3) + (ln 1.5 - 1).
  RealPair twoThirds = {2.0 / 3.0, 2.0 / 3.0};
  RealPair lnOneAndAHalfLessOne = {-0.59453489189183562, -0.59453489189183562};
  RealPair one = {1, 1};
  // Far more than the rounding errors of the bounds (under 1e-12) and of the library's logarithm
  // (under 2e-13 for any finite T).
  RealPair slack = {1e-9, 1e-9};
  // With a biased exponent in its low bits, 2^52's bit pattern is 2^52 + that exponent exactly;
  // less 2^52 + 1023, the exponent.
  host::PatternPair twoToThe52 = {0x4330000000000000, 0x4330000000000000};
  RealPair exponentShift = {0x1p52 + 1023, 0x1p52 + 1023};
  // The fraction bits, and 1's exponent: T's fraction as a number m in [1, 2).
  host::PatternPair fraction = {0x000FFFFFFFFFFFFF, 0x000FFFFFFFFFFFFF};
  host::PatternPair exponentOfOne = {0x3FF0000000000000, 0x3FF0000000000000};
  RealPair smallestNormal = {0x1p-1022, 0x1p-1022};
  RealPair largestFinite = {0x1.fffffffffffffp+1023, 0x1.fffffffffffffp+1023};
  RealPair limit = {kLargeLnA, kLargeLnA};
  RealPair negativeLimit = {-kLargeLnA, -kLargeLnA};
};
alignas(16) constexpr CheckConstants kCheckConstants;

inline const CheckConstants& checkConstants() {
  const CheckConstants* p = &kCheckConstants;
  asm("" : "+r"(p));
  return *p;
}

// Both check temperatures of a pair from its range (Tl, Tu): the lower one in lane 0, Tl - 10 or
// 273.15 K where that is 0 or below; the upper one in lane 1, Tu + 10 or 373.15 K where that is
// 600 or above. Tl - 10 is Tl + (-10) exactly, and T >= 600 is -T <= -600 (T times -1 is exact),
// so one comparison tests both lanes; a NaN takes no fall-back.
inline RealPair checkTemperatures(RealPair range) {
  const CheckConstants& k = checkConstants();
  const RealPair T = range + k.shifts;
  return host::select(T * k.signs <= k.fallBackLimits, k.fallBacks, T);
}

// The large-value checks of a pair, as bits: 1 for the lower check temperature (lane 0), 2 for
// the upper one (lane 1), set where |lnA(k, T)| > 10.
//
// Both lanes are bounded side by side, without the logarithm; the sum is made as written only
// for a lane the bounds leave undecided. For T positive, normal and finite, T = 2^E m with
// 1 <= m < 2, both read from T's bit pattern. ln is concave, so ln m lies above its chord
// (m - 1) ln 2 and below its tangent at 1.5, at most 0.073 apart; made with the slack, lnLow <=
// ln T <= lnHigh holds for the logarithm lnA takes. Every other term of the sum is made as lnA
// makes it. Rounding is monotone: c lnLow and c lnHigh rounded bound c ln T rounded (the smaller
// of the two is the lower bound whatever the sign of c; with c = 0 all three are zeros), and each
// step x -> x + y of the sum is monotone in x, so the sums made with the two bounds, low and
// high, bound ln A as lnA rounds it. A step gives a NaN only where x is an infinity and y the
// opposite one; since ln A's partial sums lie between low's and high's, a NaN in ln A's sum is a
// NaN in low's (at -inf) or high's (at +inf). c ln T itself is a NaN only for an infinite c and
// T = 1, where lnLow < 0 < lnHigh makes the bounds' terms -inf and +inf: low is then -inf or a
// NaN and high +inf or a NaN. A bound's term is a NaN where an infinite c meets a bound that is
// exactly 0; ln T lies strictly beyond that bound (the slack is far more than the errors), so c
// ln T is the other bound's term and the sum made with it is ln A itself, while the NaN sum
// decides nothing. So low > 10 or high < -10 means |ln A| > 10; -10 <= low and high
// <= 10 means it is not; every comparison with a NaN is false; and whatever neither decides
// (near 10 or -10, a NaN coefficient, a T that is not positive, normal and finite) is left to the
// sum as written. No jump but one for "both decided": the data decide the signs of c and of the
// sums at random.
inline unsigned largeLnAChecks(const pair_models::TemperatureCoefficients& k, RealPair T) {
  const CheckConstants& K = checkConstants();
  const RealPair a = host::both0(k.ab);
  const RealPair c = host::both0(k.cd);
  const RealPair q1 = host::both1(k.ab) / T;
  const RealPair q2 = host::both1(k.cd) * T;
  const RealPair q3 = host::both(k.e) / (T * T);
  const host::PatternPair bits = host::patterns(T);
  const RealPair E = host::fromPatterns((bits >> 52) | K.twoToThe52) - K.exponentShift;
  const RealPair m = host::fromPatterns((bits & K.fraction) | K.exponentOfOne);
  const RealPair lnLow = (E + (m - K.one)) * K.ln2 - K.slack;
  const RealPair lnHigh = (E * K.ln2 + (m * K.twoThirds + K.lnOneAndAHalfLessOne)) + K.slack;
  const RealPair p1 = c * lnLow;
  const RealPair p2 = c * lnHigh;
  const LaneMask firstSmaller = p1 < p2;
  const RealPair termLow = host::select(firstSmaller, p1, p2);
  const RealPair termHigh = host::select(firstSmaller, p2, p1);
  const RealPair low = (((a + termLow) + q1) + q2) + q3;
  const RealPair high = (((a + termHigh) + q1) + q2) + q3;
  using host::mask;
  const host::PatternPair above = mask(low > K.limit) | mask(high < K.negativeLimit);
  const host::PatternPair within = mask(high <= K.limit) & mask(low >= K.negativeLimit);
  const host::PatternPair bounded = mask(T >= K.smallestNormal) & mask(T <= K.largestFinite);
  const unsigned decided = host::laneBits(bounded & (above | within));
  unsigned exceeds = host::laneBits(above);
  if (decided != 3) [[unlikely]] {
    if (!(decided & 1)) exceeds = (exceeds & 2) | unsigned{std::fabs(lnA(k, T[0])) > kLargeLnA};
    if (!(decided & 2))
      exceeds = (exceeds & 1) | unsigned{std::fabs(lnA(k, T[1])) > kLargeLnA} << 1;
  }
  return exceeds;
}

void warnLargeLnA(std::int64_t messageNumber, std::int64_t levelOnEntry, host::Index s,
                  host::Index i, host::Index j) {
  const diag::Warning warning{.name = kName,
                              .messageClass = 3,
                              .messageNumber = messageNumber,
                              .records = 3,
                              .pretest = diag::Pretest::None};
  diag::GateValues values;
  values.level = levelOnEntry;
  values.p8 = host::messageControl(VORAX_MSGCTL_GATE_CELL);
  diag::issue(warning, values, [&](const diag::Message& m) {
    const host::ComponentIds ids;
    m.record(1)
        .text("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR")
        .text(" DATASET ")
        .integer(3, s);
    m.record(2)
        .text("COMPONENTS ")
        .quoted(ids(i))
        .text(" AND ")
        .quoted(ids(j))
        .text(" IN THE WILSON MODEL.");
    m.record(3).text("THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.");
  });
}

}  // namespace

void wilsonSetup(host::Index nset) {
  const std::int64_t levelOnEntry = host::diagnosticLevel();
  const host::Array parameters = host::parameterArray(VORAX_GM03I_PARAMETERS_SLOT);
  const host::Array orders = host::parameterArray(VORAX_GM03I_ORDERS_SLOT);
  const host::Array flags = host::parameterArray(VORAX_GM03I_FLAGS_SLOT);

  for (host::Index s = 1; s <= nset; ++s) {
    // Step 1: the component count of this data set.
    const host::Index n = host::components();
    const pair_models::OrderArrays arrays{
        .parameters = host::PairArray(parameters, VORAX_GM03I_PARAMETERS_CELLS, n),
        .orders = host::PairArray(orders, VORAX_GM03I_ORDERS_CELLS, n),
        .flags = host::ComponentArray(flags, n)};
    const host::PairArray& wilson = arrays.parameters;

    // Step 2: orders and flags with the component first, and both large-value checks of every
    // pair, made whatever its order.
    const bool allZero = pair_models::recordOrdersAndFlags(
        arrays, s, pair_models::FlaggedComponent::First,
        [&](host::Index i, host::Index j, const pair_models::TemperatureCoefficients& k) {
          const unsigned large = largeLnAChecks(k, checkTemperatures(wilson.realPair(5, i, j, s)));
          if (large != 0) [[unlikely]] {
            if (large & 1) warnLargeLnA(1, levelOnEntry, s, i, j);
            if (large & 2) warnLargeLnA(2, levelOnEntry, s, i, j);
          }
        });

    // Step 3: the all-zero warning of the data set, after every pair's warnings.
    if (allZero) {
      diag::issue(kAllZeroWarning, [&](const diag::Message& m) {
        diag::composeAllZero(m, "WILSON BINARY PARAMETERS FOR ALL COMPONENT PAIRS ", nset, s);
      });
    }
  }
}

}  // namespace vorax
