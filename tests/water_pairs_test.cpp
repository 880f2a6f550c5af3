// Water pair defaults and the tau trace: which components take the defaults, what is stored,
// and the trace lines written to the host's unit.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/host.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tau array of n components: eight values per ordered pair, pairs column by column, placed
// by the host outside every slot. Every cell starts as the canary.
struct Tau {
  Block block;
  Index n;
  explicit Tau(Index count)
      : block(rh::allocate(static_cast<std::size_t>(8 * count * count))), n(count) {
    block.fillInteger(kCanary);
  }
  Index element(Index m, Index i, Index j) const { return vt::pairElement(8, n, m, i, j, 1); }
  double operator()(Index m, Index i, Index j) const { return block.real(element(m, i, j)); }
  void set(Index m, Index i, Index j, double x) const { block.setReal(element(m, i, j), x); }
  std::int64_t raw(Index m, Index i, Index j) const { return block.integer(element(m, i, j)); }
  // Values 1 to 6 of pair (i, j); values 7 and 8 keep the canary.
  void vector(Index i, Index j, const std::vector<double>& values) const {
    for (Index m = 1; m <= 6; ++m) set(m, i, j, values[static_cast<std::size_t>(m - 1)]);
  }
  std::vector<std::uint64_t> bitsOf(Index i, Index j) const {
    std::vector<std::uint64_t> out;
    for (Index m = 1; m <= 8; ++m) out.push_back(static_cast<std::uint64_t>(raw(m, i, j)));
    return out;
  }
};

// The pair vectors a default leaves: value 1 by direction, 0.2 for value 3, +0 for 2 and 4 to 6,
// and values 7 and 8 as they were (the canary).
std::vector<std::uint64_t> defaulted(double value1) {
  const auto canary = static_cast<std::uint64_t>(kCanary);
  return {bits(value1), bits(0.0), bits(0.2), bits(0.0), bits(0.0), bits(0.0), canary, canary};
}
const std::vector<std::uint64_t> kWaterFirst = defaulted(12.02517498);
const std::vector<std::uint64_t> kWaterSecond = defaulted(6.219523126);

// Components with their formulas and selector values, and the tau array.
struct Water {
  Tau tau;
  Block selector;
  Index n;
  Water(const std::vector<rh::Component>& cs, const std::vector<double>& selectors)
      : tau(static_cast<Index>(cs.size())),
        selector(rh::place(1508, cs.size())),
        n(static_cast<Index>(cs.size())) {
    rh::setComponents(cs);
    for (std::size_t k = 0; k < selectors.size(); ++k) {
      selector.setReal(static_cast<Index>(k + 1), selectors[k]);
    }
  }
  void run() const { VORAX_AGTAUIJ(&n, reinterpret_cast<double*>(tau.block.data())); }
};

using WaterPairsTest = HostTest;

// Water is component 1 (its selector outside the range), the candidate component 2.
struct CandidateRow {
  const char* what;
  const char* formula;
  double selector;
  double t1wk, t1kw, t2wk, t2kw;
  bool defaults;
};

TEST_F(WaterPairsTest, WhichComponentsTakeTheDefaults) {
  const CandidateRow rows[] = {
      {"an ordinary component", "C2H6O", 250, 0, 0, 0, 0, true},
      {"a light gas", "CO2", 250, 0, 0, 0, 0, false},
      {"a light gas continued in a second cell", "C4H10-1", 250, 0, 0, 0, 0, false},
      {"second cell differs from the table's", "C4H10-3", 250, 0, 0, 0, 0, true},
      {"first cell of a table row alone", "C4H1", 250, 0, 0, 0, 0, true},
      {"selector exactly 200", "C2H6O", 200, 0, 0, 0, 0, true},
      {"selector just below 300", "C2H6O", 299.999, 0, 0, 0, 0, true},
      {"selector exactly 300", "C2H6O", 300, 0, 0, 0, 0, false},
      {"selector just below 200", "C2H6O", 199.999, 0, 0, 0, 0, false},
      {"NaN selector", "C2H6O", kNaN, 0, 0, 0, 0, false},
      {"T(2, k, w) non-zero", "C2H6O", 250, 0, 0, 0, 0.5, false},
      {"T(2, w, k) non-zero", "C2H6O", 250, 0, 0, -1, 0, false},
      {"T(1, k, w) non-zero", "C2H6O", 250, 0, 1e-300, 0, 0, false},
      {"T(1, w, k) NaN", "C2H6O", 250, kNaN, 0, 0, 0, false},
      {"-0 is zero", "C2H6O", 250, -0.0, 0, 0, -0.0, true},
  };
  for (const CandidateRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const Water water({{"WATER", "H2O"}, {"OTHER", row.formula}}, {0, row.selector});
    // Values 3 to 6 non-zero: a default overwrites them.
    water.tau.vector(1, 2, {row.t1wk, row.t2wk, 0.7, 0.7, 0.7, 0.7});
    water.tau.vector(2, 1, {row.t1kw, row.t2kw, 0.7, 0.7, 0.7, 0.7});
    const std::vector<std::int64_t> before = water.tau.block.cells();
    water.run();
    if (row.defaults) {
      EXPECT_EQ(water.tau.bitsOf(1, 2), kWaterFirst);
      EXPECT_EQ(water.tau.bitsOf(2, 1), kWaterSecond);
      for (Index i = 1; i <= 2; ++i) {
        for (Index m = 1; m <= 8; ++m) EXPECT_EQ(water.tau.raw(m, i, i), kCanary);
      }
    } else {
      EXPECT_EQ(water.tau.block.cells(), before);
    }
    EXPECT_TRUE(rh::serviceCalls().empty());
  }
}

TEST_F(WaterPairsTest, EveryLightGasKeepsItsPairs) {
  const char* const gases[] = {"O2",  "N2",  "CO",  "H2",   "CH4",     "C2H6",    "C3H8", "C4H10-1",
                               "CO2", "H2S", "COS", "CH4S", "C2H6S-1", "C4H10-2", "H3N"};
  for (const char* gas : gases) {
    SCOPED_TRACE(gas);
    rh::reset();
    const Water water({{"WATER", "H2O"}, {"GAS", gas}}, {0, 250});
    water.tau.vector(1, 2, {0, 0, 0, 0, 0, 0});
    water.tau.vector(2, 1, {0, 0, 0, 0, 0, 0});
    const std::vector<std::int64_t> before = water.tau.block.cells();
    water.run();
    EXPECT_EQ(water.tau.block.cells(), before);
  }
}

TEST_F(WaterPairsTest, WatersOwnDiagonal) {
  // One component, water, its selector in the range: both value-1 stores go to one cell, and
  // the second stays. n = 1 has no pair to trace.
  const Water water({{"WATER", "H2O"}}, {250});
  rh::setControl(11, 8);
  water.tau.vector(1, 1, {0, 0, 0.7, 0.7, 0.7, 0.7});
  water.run();
  EXPECT_EQ(water.tau.bitsOf(1, 1), kWaterSecond);
  EXPECT_TRUE(rh::unitLines().empty());
}

TEST_F(WaterPairsTest, OnlyTheFirstWaterComponentIsWater) {
  // Water is component 2; component 3 is a second "H2O" and takes defaults like any other.
  const Water water({{"N2", "N2"}, {"WATER", "H2O"}, {"WATER2", "H2O"}, {"ETOH", "C2H6O"}},
                    {250, 0, 250, 250});
  for (Index i = 1; i <= 4; ++i)
    for (Index j = 1; j <= 4; ++j) water.tau.vector(i, j, {0, 0, 0.7, 0.7, 0.7, 0.7});
  const Tau& tau = water.tau;
  const std::vector<std::int64_t> before = tau.block.cells();
  water.run();
  EXPECT_EQ(tau.bitsOf(2, 3), kWaterFirst);
  EXPECT_EQ(tau.bitsOf(3, 2), kWaterSecond);
  EXPECT_EQ(tau.bitsOf(2, 4), kWaterFirst);
  EXPECT_EQ(tau.bitsOf(4, 2), kWaterSecond);
  for (Index i = 1; i <= 4; ++i)
    for (Index j = 1; j <= 4; ++j) {
      if ((i == 2 && (j == 3 || j == 4)) || (j == 2 && (i == 3 || i == 4))) continue;
      for (Index m = 1; m <= 8; ++m) {
        EXPECT_EQ(tau.raw(m, i, j), before[static_cast<std::size_t>(tau.element(m, i, j) - 1)])
            << "value " << m << " of pair (" << i << ", " << j << ")";
      }
    }
}

TEST_F(WaterPairsTest, WithoutWaterNothingChanges) {
  const Water water({{"A", "C2H6O"}, {"B", "CH4O"}}, {250, 250});
  rh::setControl(11, 8);
  rh::setTraceUnit(6);
  for (Index i = 1; i <= 2; ++i)
    for (Index j = 1; j <= 2; ++j) water.tau.vector(i, j, {0, 0, 0, 0, 0, 0});
  const std::vector<std::int64_t> before = water.tau.block.cells();
  water.run();
  EXPECT_EQ(water.tau.block.cells(), before);
  EXPECT_EQ(rh::unitLines(6).size(), 2u);
}

TEST_F(WaterPairsTest, TraceLinesShowTheValuesAfterTheDefaults) {
  // Water, a component that takes defaults, and one whose selector is out of the range. Each
  // value is an F8.4 field: rounded to four decimals, right-aligned in 8, asterisks when it does
  // not fit, a minus sign whenever the sign bit is set.
  const std::vector<std::string> expected = {
      lead("TAUIJ FOR (H2O         ,C2H6O       ):  12.0252  0.0000  0.2000  0.0000  0.0000  "
           "0.0000"),
      lead("TAUIJ FOR (C2H6O       ,H2O         ):   6.2195  0.0000  0.2000  0.0000  0.0000  "
           "0.0000"),
      lead("TAUIJ FOR (H2O         ,C4H10-3     ):  -1.5000123.4568  0.0000 -0.0000********  "
           "0.5000"),
      lead("TAUIJ FOR (C4H10-3     ,H2O         ):   0.0000  0.0000  0.0000  0.0000  0.0000 "
           "-7.2500"),
      lead("TAUIJ FOR (C2H6O       ,C4H10-3     ):   1.0000  2.0000  3.0000  4.0000  5.0000  "
           "6.0000"),
      lead("TAUIJ FOR (C4H10-3     ,C2H6O       ):  99.9999-99.9999********  1.0000******** "
           "-0.0000"),
  };
  for (const std::string& line : expected) ASSERT_EQ(line.size(), 93u) << line;

  for (std::int64_t level : {7, 8}) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    rh::reset();
    const Water water({{"WATER", "H2O"}, {"ETOH", "C2H6O"}, {"BUTX", "C4H10-3"}}, {0, 250, 100});
    rh::setComponentCount(1);  // the count is the routine's argument, not HOST_NCOMP
    rh::setControl(11, level);
    rh::setTraceUnit(42);
    const Tau& tau = water.tau;
    tau.vector(1, 2, {0, 0, 0, 0, 0, 0});
    tau.vector(2, 1, {0, 0, 0, 0, 0, 0});
    tau.vector(1, 3, {-1.5, 123.45678, 0.00004, -0.00004, 1000, 0.5});
    tau.vector(3, 1, {0, 0, 0, 0, 0, -7.25});
    tau.vector(2, 3, {1, 2, 3, 4, 5, 6});
    tau.vector(3, 2, {99.99994, -99.9999, 999.99996, 0.99999, 12345.6, -0.0});
    water.run();
    if (level == 7) {
      EXPECT_TRUE(rh::unitLines().empty());
    } else {
      EXPECT_EQ(rh::unitLines(42), expected);
      EXPECT_EQ(rh::unitLines().size(), 6u);  // all to the trace unit
    }
    EXPECT_TRUE(rh::gateCalls().empty());
    EXPECT_TRUE(rh::prints().empty());
  }
}

// Every path under each placement: under guard pages a stray access crashes the test.
class WaterPairsPlacedTest : public PlacedHostTest {};

TEST_P(WaterPairsPlacedTest, StaysInsideItsArrays) {
  const Water water({{"WATER", "H2O"}, {"ETOH", "C2H6O"}, {"MEOH", "CH4O"}, {"GAS", "H3N"}},
                    {250, 250, 250, 250});
  rh::setControl(11, 9);
  for (Index i = 1; i <= 4; ++i)
    for (Index j = 1; j <= 4; ++j) water.tau.vector(i, j, {0, 0, 0.7, 0.7, 0.7, 0.7});
  water.run();
  EXPECT_EQ(water.tau.bitsOf(1, 1), kWaterSecond);
  for (Index k = 2; k <= 3; ++k) {
    EXPECT_EQ(water.tau.bitsOf(1, k), kWaterFirst);
    EXPECT_EQ(water.tau.bitsOf(k, 1), kWaterSecond);
  }
  EXPECT_EQ(water.tau(3, 1, 4), 0.7);  // the light gas keeps its pairs
  for (Index i = 1; i <= 4; ++i)
    for (Index j = 1; j <= 4; ++j) {
      EXPECT_EQ(water.tau.raw(7, i, j), kCanary);
      EXPECT_EQ(water.tau.raw(8, i, j), kCanary);
    }
  EXPECT_EQ(rh::unitLines().size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(Placements, WaterPairsPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
