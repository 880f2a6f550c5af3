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

// Whether |ln A(T)| > 10, exactly as |lnA(k, T)| > 10 says, taking the logarithm only where it
// can change the answer.
//
// Every other term of the sum is computed as lnA computes it. For the term c ln T only bounds are
// needed at first: with T = 2^E (1 + f), ln T lies within E ln 2 + ln(1 + f) and the table's
// sixteenths bound ln(1 + f). Rounding is monotone, so c ln T rounded, and the sum rounded at
// each step, lie between the sums made with the two bounds. Where both bounds' sums give the same
// answer, that is the answer; near 10 (or -10) the logarithm is taken and the sum made as written.
// With c = 0 both bounds' terms are zeros, as c ln T is: a + 0 is a up to the sign of a zero,
// which neither a later sum nor the absolute value can tell, so the bounds always decide and no
// logarithm is taken (with no test of c that the data could make unpredictable). Outside the
// finite, moderate values, and for T at or below 0, infinite or NaN (where 0 ln T is NaN and
// decides), the sum is made as written.
bool exceedsLimit(const pair_models::TemperatureCoefficients& k, double T) {
  const double q1 = k.b / T;
  const double q2 = k.d * T;
  const double q3 = k.e / (T * T);
  // One test for all (the values are moderate nearly always, so it is one predictable jump).
  const bool moderate = (T > 0) & (T < kModerate) & (std::fabs(k.a) < kModerate) &
                        (std::fabs(k.c) < kModerate) & (std::fabs(q1) < kModerate) &
                        (std::fabs(q2) < kModerate) & (std::fabs(q3) < kModerate);
  if (!moderate) return std::fabs(lnA(k, T)) > kLargeLnA;
  // Bounds of ln T from the exponent and the first four fraction bits of a normal T; a
  // subnormal T takes the sum as written.
  const auto bits = std::bit_cast<std::uint64_t>(T);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0) return std::fabs(lnA(k, T)) > kLargeLnA;
  const double E = static_cast<double>(biased - 1023);
  const auto sixteenth = static_cast<std::size_t>((bits >> 48) & 0xF);
  const double lnLow = E * kLn2 + kLnOnePlusSixteenths[sixteenth] - kBoundSlack;
  const double lnHigh = E * kLn2 + kLnOnePlusSixteenths[sixteenth + 1] + kBoundSlack;
  const double termLow = k.c > 0 ? k.c * lnLow : k.c * lnHigh;
  const double termHigh = k.c > 0 ? k.c * lnHigh : k.c * lnLow;
  const double low = (((k.a + termLow) + q1) + q2) + q3;
  const double high = (((k.a + termHigh) + q1) + q2) + q3;
  if (low > kLargeLnA || high < -kLargeLnA) return true;
  if (high <= kLargeLnA && low >= -kLargeLnA) return false;
  return std::fabs(lnA(k, T)) > kLargeLnA;
}

double lowerCheckTemperature(double Tl) {
  const double T = Tl - 10;
  return T <= 0 ? 273.15 : T;
}

double upperCheckTemperature(double Tu) {
  const double T = Tu + 10;
  return T >= 600 ? 373.15 : T;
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
          if (exceedsLimit(k, lowerCheckTemperature(Tl))) {
            warnLargeLnA(1, levelOnEntry, s, i, j);
          }
          if (exceedsLimit(k, upperCheckTemperature(Tu))) {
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
