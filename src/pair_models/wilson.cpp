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
#include <cstddef>
#include <cstdint>

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "pair_models/coefficient_orders.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM03    I       "};
constexpr double kLargeLnA = 10;
constexpr diag::Warning kAllZeroWarning{
    .name = kName, .messageClass = 3, .messageNumber = 1, .records = 3};

// ln A at temperature T, summed in this order so the result is the same on every host.
double lnA(const pair_models::TemperatureCoefficients& k, double T) {
  return (((k.a + k.c * std::log(T)) + k.b / T) + k.d * T) + k.e / (T * T);
}

// ln(1 + k/16) for k = 0 to 16, to 17 digits.
constexpr double kLnOnePlusSixteenths[17] = {0.0,
                                             0.060624621816434843,
                                             0.11778303565638346,
                                             0.17185025692665923,
                                             0.22314355131420976,
                                             0.27193371548364176,
                                             0.31845373111853459,
                                             0.36290549368936842,
                                             0.40546510810816438,
                                             0.44628710262841953,
                                             0.48550781578170082,
                                             0.52324814376454787,
                                             0.55961578793542266,
                                             0.59470710774669278,
                                             0.62860865942237409,
                                             0.66139848224536502,
                                             0.69314718055994531};
constexpr double kLn2 = 0.69314718055994531;
// Far more than the error of the bounds below (about 1e-13) and of the library's logarithm.
constexpr double kBoundSlack = 1e-9;
// Magnitudes below this keep every partial sum of ln A finite.
constexpr double kModerate = 1e300;

// x if `condition`, else y, as masks on the bit patterns: the compiler keeps it a selection where
// it may turn a conditional expression of doubles into a jump, which the data (signs of c, check
// temperatures falling back) would make unpredictable.
inline double pick(bool condition, double x, double y) {
  const std::uint64_t m = std::uint64_t{0} - std::uint64_t{condition};
  return std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & m) |
                               (std::bit_cast<std::uint64_t>(y) & ~m));
}

// What the cheap bounds below say of |ln A(T)| > 10: decided, and if so the answer.
struct BoundedCheck {
  bool decided;
  bool exceeds;
};

// |ln A(T)| > 10 as far as bounds of ln T decide it, without the logarithm.
//
// Every other term of the sum is computed as lnA computes it. For the term c ln T only bounds are
// needed: with T = 2^E (1 + f), ln T lies within E ln 2 + ln(1 + f) and the table's sixteenths
// bound ln(1 + f). Rounding is monotone, so c ln T rounded, and the sum rounded at each step, lie
// between the sums made with the two bounds' products (the smaller product gives the lower sum,
// whatever the sign of c). Where both bounds' sums give the same answer, that is the answer;
// near 10 (or -10) the check is left undecided and the sum is made as written. With c = 0 both
// bounds' terms are zeros, as c ln T is: a + 0 is a up to the sign of a zero, which neither a
// later sum nor the absolute value can tell, so the bounds always decide. Outside the finite,
// moderate values, for T at or below 0, infinite, NaN (where 0 ln T is NaN and decides) or
// subnormal, the check is left undecided. Everything is selections, no jumps: the data decide
// the signs of c and of the sums at random.
inline BoundedCheck boundedCheck(const pair_models::TemperatureCoefficients& k, double T) {
  const double q1 = k.b / T;
  const double q2 = k.d * T;
  const double q3 = k.e / (T * T);
  const auto bits = std::bit_cast<std::uint64_t>(T);
  const int biased = static_cast<int>(bits >> 52);
  const bool moderate = (T > 0) & (T < kModerate) & (biased != 0) & (std::fabs(k.a) < kModerate) &
                        (std::fabs(k.c) < kModerate) & (std::fabs(q1) < kModerate) &
                        (std::fabs(q2) < kModerate) & (std::fabs(q3) < kModerate);
  const double E = static_cast<double>(biased - 1023);
  const auto sixteenth = static_cast<std::size_t>((bits >> 48) & 0xF);
  const double lnLow = E * kLn2 + kLnOnePlusSixteenths[sixteenth] - kBoundSlack;
  const double lnHigh = E * kLn2 + kLnOnePlusSixteenths[sixteenth + 1] + kBoundSlack;
  const double p1 = k.c * lnLow;
  const double p2 = k.c * lnHigh;
  const bool firstSmaller = p1 < p2;
  const double termLow = pick(firstSmaller, p1, p2);
  const double termHigh = pick(firstSmaller, p2, p1);
  const double low = (((k.a + termLow) + q1) + q2) + q3;
  const double high = (((k.a + termHigh) + q1) + q2) + q3;
  const bool above = (low > kLargeLnA) | (high < -kLargeLnA);
  const bool within = (high <= kLargeLnA) & (low >= -kLargeLnA);
  return {.decided = static_cast<bool>(moderate & (above | within)), .exceeds = above};
}

// The two large-value checks of a pair: at the lower and at the upper check temperature.
struct LargeLnAChecks {
  bool lower;
  bool upper;
};

// Both checks, exactly as |lnA(k, T)| > 10 says for each: the bounds of both are made side by
// side (two independent chains), and the sum is made as written only for a check they leave
// undecided.
inline LargeLnAChecks largeLnAChecks(const pair_models::TemperatureCoefficients& k, double Tlow,
                                     double Thigh) {
  const BoundedCheck lower = boundedCheck(k, Tlow);
  const BoundedCheck upper = boundedCheck(k, Thigh);
  LargeLnAChecks checks{.lower = lower.exceeds, .upper = upper.exceeds};
  if (!(lower.decided & upper.decided)) [[unlikely]] {
    if (!lower.decided) checks.lower = std::fabs(lnA(k, Tlow)) > kLargeLnA;
    if (!upper.decided) checks.upper = std::fabs(lnA(k, Thigh)) > kLargeLnA;
  }
  return checks;
}

double lowerCheckTemperature(double Tl) {
  const double T = Tl - 10;
  return pick(T <= 0, 273.15, T);
}

double upperCheckTemperature(double Tu) {
  const double T = Tu + 10;
  return pick(T >= 600, 373.15, T);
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
          const double Tl = wilson(5, i, j, s);
          const double Tu = wilson(6, i, j, s);
          const LargeLnAChecks large =
              largeLnAChecks(k, lowerCheckTemperature(Tl), upperCheckTemperature(Tu));
          if (large.lower) [[unlikely]] {
            warnLargeLnA(1, levelOnEntry, s, i, j);
          }
          if (large.upper) [[unlikely]] {
            warnLargeLnA(2, levelOnEntry, s, i, j);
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
