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
#include <cmath>

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "reference/coefficient_orders.hpp"
#include "reference/reference.hpp"

namespace vorax::reference {
namespace {

constexpr diag::RoutineName kName{"GM03    I       "};
constexpr double kLargeLnA = 10;
constexpr diag::Warning kAllZeroWarning{
    .name = kName, .messageClass = 3, .messageNumber = 1, .records = 3};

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
          if (std::fabs(lnA(k, lowerCheckTemperature(Tl))) > kLargeLnA) {
            warnLargeLnA(1, levelOnEntry, s, i, j);
          }
          if (std::fabs(lnA(k, upperCheckTemperature(Tu))) > kLargeLnA) {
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

}  // namespace vorax::reference
