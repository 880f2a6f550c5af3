// Problems for the binary-interaction routines: parameters given per ordered component pair.
#include <array>

#include "cases.hpp"
#include "layout.hpp"

namespace vbench {
namespace {

using vorax::refhost::place;

// Every array's values are hashed with a seed; the seeds are the arrays' slots, which keeps them
// apart and the problems the same from one version of the harness to the next.

// Coefficients of ln A(T) = a + b/T + c ln T + d T + e/T^2 with every coefficient order in use:
// 10 % of the pairs have none, then orders 2, 3, 4 and 5 in falling shares. In 2 % of the pairs
// a is large, so ln A is far above 10 at both check temperatures (the Wilson model warns twice).
// Values 5 and 6 are the temperature range, a tenth of it at 0 K or 600 K, where the checks fall
// back to 273.15 K and 373.15 K. With `hostData` a is large in one pair in ten thousand.
double temperatureFunction(Index v, Index i, Index j, Index s, std::uint64_t seed, bool allZero,
                           bool hostData) {
  const std::uint64_t h = hash(seed, s, i, j);
  const int p = percent(h);
  const int order = allZero || p < 10 ? 0 : p < 50 ? 2 : p < 80 ? 3 : p < 95 ? 4 : 5;
  const double u = unit(hash(h, static_cast<std::uint64_t>(v)));
  switch (v) {
    case 1:
      if (order == 0) return 0;
      if (hostData) return hash(h, 99) % 10000 < 1 ? 15 + u : -2 + 4 * u;
      return percent(hash(h, 99)) < 2 ? 15 + u : -2 + 4 * u;
    case 2:
      return order >= 2 ? -500 + 1000 * u : 0;
    case 3:
      return order >= 3 ? -0.5 + u : 0;
    case 4:
      return order >= 4 ? -1e-3 + 2e-3 * u : 0;
    case 5:
      return p % 10 == 3 ? 0 : 250 + 70 * u;
    case 6:
      return p % 10 == 7 ? 600 : 330 + 100 * u;
    default:  // e
      return order >= 5 ? -1e3 + 2e3 * u : 0;
  }
}

// Wilson: coefficient orders with the component first, flags, the large ln A checks of every
// pair (2 % of the pairs warn twice), the all-zero check (data set 2 of three is all zero).
void wilson(Problem& p, const Case& c) {
  setComponents(c.n);
  scriptGate(c);
  const Block parameters = placePairs(
      VORAX_ARRAY(GM03I_PARAMETERS), c.n, c.nset, [&](Index v, Index i, Index j, Index s) {
        return temperatureFunction(v, i, j, s, VORAX_GM03I_PARAMETERS_SLOT, c.nset >= 3 && s == 2,
                                   c.hostData);
      });
  const Block orders = place(VORAX_ARRAY(GM03I_ORDERS), {.n = c.n, .nset = c.nset});
  const Block flags = place(VORAX_ARRAY(GM03I_FLAGS), {.n = c.n, .nset = c.nset});
  p.touches(parameters, Access::Read);
  p.touches(orders, Access::Write);
  p.touches(flags, Access::Write);
  // Every ordered pair, i outer: the pair vector read, its order written.
  p.walksInDefinitionOrder(
      {.order = PairOrder::OrderedByFirst,
       .n = c.n,
       .nset = c.nset,
       .arrays = {{parameters.data(), VORAX_GM03I_PARAMETERS_CELLS, Access::Read, {{1, 7}}},
                  {orders.data(), VORAX_GM03I_ORDERS_CELLS, Access::Write, {{1, 1}}}}});
  p.call = [nset = c.nset] { VORAX_GM03I(&nset); };
}

// UNIQUAC: q' missing for 30 % of the components, r missing for 5 % and q zero for 2 % (no l or
// constant); orders with the component second; data set 2 of three all zero.
void uniquac(Problem& p, const Case& c) {
  setComponents(c.n);
  scriptGate(c);
  vorax::refhost::setMarker(kMarker);
  constexpr std::uint64_t kR = VORAX_GM07_VOLUME_SLOT;
  constexpr std::uint64_t kQ = VORAX_GM07_SURFACE_SLOT;
  constexpr std::uint64_t kQPrime = VORAX_GM07_INTERACTION_SURFACE_SLOT;
  const Block r = placeComponentValues(VORAX_ARRAY(GM07_VOLUME), c.n, c.nset, [](Index i, Index s) {
    return percent(hash(kR, s, i)) < 5 ? kMarker : 1 + 9 * unit(hash(10 * kR, s, i));
  });
  const Block q =
      placeComponentValues(VORAX_ARRAY(GM07_SURFACE), c.n, c.nset, [](Index i, Index s) {
        return percent(hash(kQ, s, i)) < 2 ? 0 : 1 + 7 * unit(hash(10 * kQ, s, i));
      });
  const Block qPrime = placeComponentValues(
      VORAX_ARRAY(GM07_INTERACTION_SURFACE), c.n, c.nset, [](Index i, Index s) {
        return percent(hash(kQPrime, s, i)) < 30 ? kMarker : 1 + 7 * unit(hash(10 * kQPrime, s, i));
      });
  const vorax::refhost::Extent perComponent{.n = c.n, .nset = c.nset};
  const Block l = place(VORAX_ARRAY(GM07_L), perComponent);
  const Block constant = place(VORAX_ARRAY(GM07_CONSTANT), perComponent);
  const Block parameters = placePairs(
      VORAX_ARRAY(GM07_PARAMETERS), c.n, c.nset, [&](Index v, Index i, Index j, Index s) {
        return temperatureFunction(v, i, j, s, VORAX_GM07_PARAMETERS_SLOT, c.nset >= 3 && s == 2,
                                   c.hostData);
      });
  const Block orders = place(VORAX_ARRAY(GM07_ORDERS), perComponent);
  const Block flags = place(VORAX_ARRAY(GM07_FLAGS), perComponent);
  p.changesInPlace(qPrime);
  p.touches(r, Access::Read);
  p.touches(q, Access::Read);
  p.touches(qPrime, Access::ReadWrite);
  p.touches(l, Access::Write);
  p.touches(constant, Access::Write);
  p.touches(parameters, Access::Read);
  p.touches(orders, Access::Write);
  p.touches(flags, Access::Write);
  // Every ordered pair, j outer: the arrays' own order, so the floor is the sequential pass.
  p.walksInDefinitionOrder(
      {.order = PairOrder::AddressOrder,
       .n = c.n,
       .nset = c.nset,
       .arrays = {{parameters.data(), VORAX_GM07_PARAMETERS_CELLS, Access::Read, {{1, 7}}},
                  {orders.data(), VORAX_GM07_ORDERS_CELLS, Access::Write, {{1, 1}}}}});
  p.call = [nset = c.nset] { VORAX_GM07(&nset); };
}

// A pair vector whose values `reconciled` are reconciled two-sided (0 not given), the others
// arbitrary.
template <std::size_t N>
auto reconciledPairs(std::uint64_t seed, std::array<Index, N> reconciled, double notGiven3,
                     bool hostData) {
  return [=](Index v, Index i, Index j, Index s) {
    for (Index m : reconciled) {
      if (v == m) {
        const double notGiven = v == 3 ? notGiven3 : 0.0;
        const double low = v == 3 && notGiven3 != 0 ? 0.05 : -2.0;
        return TwoSided{seed, notGiven, low, v == 3 && notGiven3 != 0 ? 0.2 : 4.0, hostData}(v, i,
                                                                                             j, s);
      }
    }
    return unit(hash(seed, s, i, j) ^ static_cast<std::uint64_t>(v));
  };
}

// Van Laar: values 3 and 4 filled and reconciled pair by pair (2 % conflicts per value).
void vanLaar(Problem& p, const Case& c) {
  setComponents(c.n);
  scriptGate(c);
  const Block parameters =
      placePairs(VORAX_ARRAY(GM041_PARAMETERS), c.n, c.nset,
                 reconciledPairs<2>(VORAX_GM041_PARAMETERS_SLOT, {3, 4}, 0.0, c.hostData));
  p.changesInPlace(parameters);
  p.touches(parameters, Access::ReadWrite);
  // One pass: values 3 and 4 of both sides.
  p.walksInDefinitionOrder(
      {.order = PairOrder::FirstSides,
       .n = c.n,
       .nset = c.nset,
       .arrays = {{parameters.data(), VORAX_GM041_PARAMETERS_CELLS, Access::ReadWrite, {{3, 4}}}}});
  p.call = [nset = c.nset] { VORAX_GM041(&nset); };
}

// NRTL: value 3 (0.3 = not given, tolerance 1e-6) and value 4 (0 = not given), two passes.
void nrtl(Problem& p, const Case& c) {
  setComponents(c.n);
  scriptGate(c);
  vorax::refhost::setTolerance(1e-6);
  const Block parameters =
      placePairs(VORAX_ARRAY(GM15_PARAMETERS), c.n, c.nset,
                 reconciledPairs<2>(VORAX_GM15_PARAMETERS_SLOT, {3, 4}, 0.3, c.hostData));
  p.changesInPlace(parameters);
  p.touches(parameters, Access::ReadWrite);
  // Two passes: value 3 of both sides, then value 4.
  p.walksInDefinitionOrder(
      {.order = PairOrder::FirstSides,
       .n = c.n,
       .nset = c.nset,
       .arrays = {
           {parameters.data(), VORAX_GM15_PARAMETERS_CELLS, Access::ReadWrite, {{3, 3}, {4, 4}}}}});
  p.call = [nset = c.nset] { VORAX_GM15(&nset); };
}

// GMWIPB: three values reconciled into the working array; component n/2 (and every 97th) is
// flagged, so the highest-numbered of them is excluded.
void gmwipb(Problem& p, const Case& c) {
  setComponents(c.n);
  scriptGate(c);
  const Block source =
      placePairs(VORAX_ARRAY(GM23I_SOURCE), c.n, c.nset,
                 reconciledPairs<3>(VORAX_GM23I_SOURCE_SLOT, {1, 2, 3}, 0.0, c.hostData));
  const Block flags =
      placeComponentValues(VORAX_ARRAY(GM23I_FLAGS), c.n, c.nset, [&](Index i, Index s) {
        return i == (c.n + 1) / 2 || hash(VORAX_GM23I_FLAGS_SLOT, s, i) % 97 == 0 ? 1.0 : -1.0;
      });
  const Block working = place(VORAX_ARRAY(GM23I_WORKING), {.n = c.n, .nset = c.nset});
  p.touches(source, Access::Read);
  p.touches(flags, Access::Read);
  p.touches(working, Access::Write);
  // Three passes, value m of both sides: read from the source, written to the working copy.
  p.walksInDefinitionOrder(
      {.order = PairOrder::FirstSides,
       .n = c.n,
       .nset = c.nset,
       .arrays = {
           {source.data(), VORAX_GM23I_SOURCE_CELLS, Access::Read, {{1, 1}, {2, 2}, {3, 3}}},
           {working.data(), VORAX_GM23I_WORKING_CELLS, Access::Write, {{1, 1}, {2, 2}, {3, 3}}}}});
  p.call = [nset = c.nset] { VORAX_GM23I(&nset); };
}

// Pair product matrix: the alternative second factor on in data sets 1 and 3, off in 2;
// 10 % of the first factors missing (filled where the fill divisor, missing for 5 %, allows),
// 30 % of the alternative factors missing or negated-missing, 3 % of the second factors missing;
// GMSHXL two-sided with 0 not given.
void pairProduct(Problem& p, const Case& c) {
  const Index n = c.n;
  // Record cells 1 to 3 are component i's own formula cells in every data set.
  const Block formulas = setComponents(n, [](Index i) { return label("C", i % 30 + 1) + "H4"; });
  scriptGate(c);
  vorax::refhost::setMarker(kMarker);
  constexpr std::uint64_t kA = VORAX_GM02_FIRST_FACTOR_SLOT;
  constexpr std::uint64_t kB = VORAX_GM02_SECOND_FACTOR_SLOT;
  constexpr std::uint64_t kC = VORAX_GM02_ALTERNATIVE_FACTOR_SLOT;
  constexpr std::uint64_t kY = VORAX_GM02_FILL_MULTIPLIER_SLOT;
  constexpr std::uint64_t kX = VORAX_GM02_FILL_DIVISOR_SLOT;
  const Block A =
      placeComponentValues(VORAX_ARRAY(GM02_FIRST_FACTOR), n, c.nset, [](Index i, Index s) {
        return percent(hash(kA, s, i)) < 10 ? kMarker : 0.5 + 1.5 * unit(hash(10 * kA, s, i));
      });
  const Block B =
      placeComponentValues(VORAX_ARRAY(GM02_SECOND_FACTOR), n, c.nset, [](Index i, Index s) {
        return percent(hash(kB, s, i)) < 3 ? kMarker : 1 + 2 * unit(hash(10 * kB, s, i));
      });
  const Block C =
      placeComponentValues(VORAX_ARRAY(GM02_ALTERNATIVE_FACTOR), n, c.nset, [](Index i, Index s) {
        const int pc = percent(hash(kC, s, i));
        return pc < 20 ? kMarker : pc < 30 ? -kMarker : 1 + 2 * unit(hash(10 * kC, s, i));
      });
  const Block Y =
      placeComponentValues(VORAX_ARRAY(GM02_FILL_MULTIPLIER), n, c.nset,
                           [](Index i, Index s) { return 0.8 + 0.4 * unit(hash(kY, s, i)); });
  // One fill divisor per component, shared by the data sets.
  const Block X = placeComponentValues(VORAX_ARRAY(GM02_FILL_DIVISOR), n, 1, [](Index i, Index) {
    return percent(hash(kX, i)) < 5 ? kMarker : 50 + 150 * unit(hash(10 * kX, i));
  });
  const Block K =
      placePairs(VORAX_ARRAY(GM02_GMSHXL), n, c.nset, [&](Index, Index i, Index j, Index s) {
        return TwoSided{VORAX_GM02_GMSHXL_SLOT, 0.0, -0.1, 0.3, c.hostData}(1, i, j, s);
      });
  const Block M = place(VORAX_ARRAY(GM02_MATRIX), {.n = n, .nset = c.nset});
  const Block R = place(VORAX_ARRAY(GM02_RECORD), {.n = n, .nset = c.nset});
  p.changesInPlace(A);
  p.touches(formulas, Access::Read);
  p.touches(A, Access::ReadWrite);
  p.touches(B, Access::Read);
  p.touches(C, Access::Read);
  p.touches(Y, Access::Read);
  p.touches(X, Access::Read);
  p.touches(K, Access::Read);
  p.touches(M, Access::Write);
  p.touches(R, Access::Write);
  // One pass: GMSHXL of both sides read, the matrix of both sides written.
  p.walksInDefinitionOrder(
      {.order = PairOrder::FirstSides,
       .n = n,
       .nset = c.nset,
       .arrays = {{K.data(), VORAX_GM02_GMSHXL_CELLS, Access::Read, {{1, 1}}},
                  {M.data(), VORAX_GM02_MATRIX_CELLS, Access::Write, {{1, 1}}}}});
  p.beforeEachCall = [] { vorax::refhost::setParFetchSwitches({1, 0, 1}, 0); };
  p.call = [nset = c.nset] { VORAX_GM02(&nset); };
}

// The light-gas formulas, and ordinary ones.
constexpr std::array<const char*, 5> kLightGases = {"CO2", "CH4", "N2", "H2S", "C4H10-1"};

// Water pair defaults: water is component (n + 1) / 2; every 7th component is a light gas;
// 80 % of the selector values lie in [200, 300); the water pairs of 90 % of the components have
// zero values 1 and 2 in both directions, so they receive the defaults. With the trace on
// (diagnostic level 8) two lines are written for every pair.
void waterPairs(Problem& p, const Case& c) {
  const Index n = c.n;
  const Index w = (n + 1) / 2;
  const Block formulas = setComponents(n, [&](Index i) -> std::string {
    if (i == w) return "H2O";
    if (i % 7 == 0) return kLightGases[static_cast<std::size_t>(i / 7) % kLightGases.size()];
    return label("C", i % 20 + 1) + label("H", 2 * (i % 20) + 4);
  });
  if (c.trace) {
    vorax::refhost::setControl(VORAX_ICON_LEVEL_CELL, 8);
    vorax::refhost::setTraceUnit(6);
  }
  if (c.countedLines) vorax::refhost::setUnitLines(vorax::refhost::UnitLines::Counted);
  constexpr std::uint64_t kSelector = VORAX_AGTAUIJ_SELECTOR_SLOT;
  const Block selector =
      placeComponentValues(VORAX_ARRAY(AGTAUIJ_SELECTOR), n, 1, [](Index i, Index) {
        const int pc = percent(hash(kSelector, i));
        return pc < 10 ? 150.0 : pc < 20 ? 300.0 : 200 + 100 * unit(hash(10 * kSelector, i));
      });
  constexpr Index V = VORAX_AGTAUIJ_TAU_CELLS;
  const Block tau = vorax::refhost::allocate(
      static_cast<std::size_t>(vorax_array_cells(VORAX_AGTAUIJ_TAU_SHAPE, V, n, 0, 1)));
  // The first cell of pair (i, j)'s vector.
  const auto pairVector = [&](Index i, Index j) {
    return tau.data() + (vorax::refhost::pairElement(V, n, 1, i, j, 1) - 1);
  };
  for (Index j = 1; j <= n; ++j) {
    for (Index i = 1; i <= n; ++i) {
      const bool waterPair = (i == w) != (j == w);
      const Index k = i == w ? j : i;
      const bool keep = percent(hash(7, k)) < 10;
      for (Index m = 1; m <= V; ++m) {
        double x = -1 + 2 * unit(hash(8, i, j, static_cast<std::uint64_t>(m)));
        if (waterPair && m <= 2 && !(keep && i == w && m == 2)) x = 0;
        storeReal(tau, vorax::refhost::pairElement(V, n, m, i, j, 1), x);
      }
    }
  }
  // The defaults go into the water column (pairs (k, w), contiguous) and the water row (pairs
  // (w, k), one pair vector every n pair vectors): only these are restored, so the restore does
  // not flush the caches of a problem whose routine touches a few lines of it.
  std::int64_t* const column = pairVector(1, w);
  p.changesInPlace(column, static_cast<std::size_t>(V * n));
  for (Index k = 1; k <= n; ++k) {
    if (k != w) p.changesInPlace(pairVector(w, k), static_cast<std::size_t>(V));
  }
  p.touches(formulas, Access::Read);
  p.touches(selector, Access::Read);
  if (c.trace) {
    p.touches(tau, Access::ReadWrite);
  } else {
    p.touches(column, static_cast<std::size_t>(V * n), Access::ReadWrite);
    for (Index k = 1; k <= n; ++k) {
      if (k != w) p.touches(pairVector(w, k), static_cast<std::size_t>(V), Access::ReadWrite);
    }
  }
  // The water row and column, values 1 to 6 read and written; with the trace, then every pair's
  // values 1 to 6 of both sides read.
  p.walksInDefinitionOrder({.order = PairOrder::WaterRowAndColumn,
                            .n = n,
                            .arrays = {{tau.data(), V, Access::ReadWrite, {{1, 6}}}}});
  if (c.trace) {
    p.walksInDefinitionOrder({.order = PairOrder::FirstSides,
                              .n = n,
                              .arrays = {{tau.data(), V, Access::Read, {{1, 6}}}}});
  }
  double* const tauFirst = reinterpret_cast<double*>(tau.data());
  p.call = [n, tauFirst] { VORAX_AGTAUIJ(&n, tauFirst); };
}

// Ten-value pair vectors completed with the sign rule: for every pair and value, 30 % both
// zero, 25 % each one side zero, 20 % both given (and left alone).
void pairVectorCompletion(Problem& p, const Case& c) {
  const Block parameters = placePairs(
      VORAX_ARRAY(GM20I_PARAMETERS), c.n, c.nset, [&](Index m, Index i, Index j, Index s) {
        const bool first = i < j;
        const std::uint64_t h = hash(VORAX_GM20I_PARAMETERS_SLOT + static_cast<std::uint64_t>(m), s,
                                     first ? i : j, first ? j : i);
        const int pc = percent(h);
        const double x = -1 + 2 * unit(hash(h, first));
        if (c.hostData) {
          // Host data: 90 % given on both sides, 4 % each one-sided, 2 % neither.
          if (pc < 2) return 0.0;
          if (pc < 6) return first ? 0.0 : x;
          if (pc < 10) return first ? x : 0.0;
          return x;
        }
        if (pc < 30) return 0.0;
        if (pc < 55) return first ? 0.0 : x;
        if (pc < 80) return first ? x : 0.0;
        return x;
      });
  vorax::refhost::setComponentCount(c.n);
  p.changesInPlace(parameters);
  p.touches(parameters, Access::ReadWrite);
  // One pass: all ten values of both sides.
  p.walksInDefinitionOrder(
      {.order = PairOrder::FirstSides,
       .n = c.n,
       .nset = c.nset,
       .arrays = {
           {parameters.data(), VORAX_GM20I_PARAMETERS_CELLS, Access::ReadWrite, {{1, 10}}}}});
  p.call = [nset = c.nset] { VORAX_GM20I(&nset); };
}

}  // namespace

const std::vector<RoutineCases>& pairRoutines() {
  static const std::vector<RoutineCases> routines = {
      {"GM03I_Wilson", wilson, Shape::PairsWithDataSets, true},
      {"GM07_UNIQUAC", uniquac, Shape::PairsWithDataSets, false},
      {"GM041_VanLaar", vanLaar, Shape::PairsWithDataSets, false},
      {"GM15_NRTL", nrtl, Shape::PairsWithDataSets, true},
      {"GM23I_GMWIPB", gmwipb, Shape::PairsWithDataSets, false},
      {"GM02_PairProduct", pairProduct, Shape::PairsWithDataSets, false},
      {"AGTAUIJ_WaterPairs", waterPairs, Shape::TauArray, false},
      {"GM20I_TenValuePairs", pairVectorCompletion, Shape::PairsWithDataSets, false},
  };
  return routines;
}

}  // namespace vbench
