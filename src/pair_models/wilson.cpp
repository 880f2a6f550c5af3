// Wilson set-up.
//
// Prepares the Wilson model's binary parameters for every data set. Each ordered pair (i, j)
// has a pair vector of seven values: a, b, c, d, the lower and upper temperature bounds Tl and
// Tu, and e, defining ln A(T) = a + b/T + c ln T + d T + e/T^2 (T absolute).
//
// Reads  HOST_PLOC 480  Wilson parameter array (7 values per ordered pair)
// Writes HOST_PLOC 664  coefficient order of every pair (i, j), i != j (diagonal untouched)
//        HOST_PLOC 765  no-interaction flag of every component (pairs with it first)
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
#include <cmath>

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "exports/routines.hpp"
#include "pair_models/coefficient_orders.hpp"

namespace vorax {
namespace {

constexpr diag::RoutineName kName{"GM03    I       "};
constexpr double kLargeLnA = 10;

// ln A at temperature T, summed in this order so the result is the same on every host.
double lnA(const pair_models::TemperatureCoefficients& k, double T) {
  return (((k.a + k.c * std::log(T)) + k.b / T) + k.d * T) + k.e / (T * T);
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
  const diag::Warning warning{kName, 3, messageNumber, 3, diag::Pretest::None};
  diag::GateValues values;
  values.level = levelOnEntry;
  values.p8 = host::messageControl(20);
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
  const host::Array parameters = host::parameterArray(480);
  const host::Array orders = host::parameterArray(664);
  const host::Array flags = host::parameterArray(765);

  for (host::Index s = 1; s <= nset; ++s) {
    // Step 1: the component count of this data set.
    const host::Index n = host::components();
    const pair_models::OrderArrays arrays{host::PairArray(parameters, 7, n),
                                          host::PairArray(orders, 1, n),
                                          host::ComponentArray(flags, n)};
    const host::PairArray& wilson = arrays.parameters;

    // Step 2: orders and flags with the component first, and both large-value checks of every
    // pair, made whatever its order.
    const bool allZero = pair_models::recordOrdersAndFlags(
        arrays, s, pair_models::FlaggedComponent::First,
        [&](host::Index i, host::Index j, const pair_models::TemperatureCoefficients& k) {
          const double Tl = wilson(5, i, j, s);
          const double Tu = wilson(6, i, j, s);
          if (std::fabs(lnA(k, lowerCheckTemperature(Tl))) > kLargeLnA) {
            warnLargeLnA(1, levelOnEntry, s, i, j);
          }
          if (std::fabs(lnA(k, upperCheckTemperature(Tu))) > kLargeLnA) {
            warnLargeLnA(2, levelOnEntry, s, i, j);
          }
        });

    // Step 3.
    if (allZero) {
      diag::issue(diag::Warning{kName, 3, 1, 3}, [&](const diag::Message& m) {
        diag::composeAllZero(m, "WILSON BINARY PARAMETERS FOR ALL COMPONENT PAIRS ", nset, s);
      });
    }
  }
}

}  // namespace vorax
