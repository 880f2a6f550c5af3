// Wilson set-up: coefficient orders, no-interaction flags, the large ln A checks and the
// all-zero warning.
#include <cmath>
#include <limits>
#include <string>

#include "support/host.hpp"
#include "support/pair_checks.hpp"
#include "support/warnings.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view kAllZeroHeading = "WILSON BINARY PARAMETERS FOR ALL COMPONENT PAIRS ";

// The Wilson arrays of n components and nset data sets, the parameters zero, the order and
// flag cells holding the canary.
struct Wilson {
  PairBlock params, orders;
  ComponentBlock flags;
  Index nset;
  Wilson(Index n, Index datasets)
      : params(480, 7, n, datasets),
        orders(664, 1, n, datasets),
        flags(765, n, datasets),
        nset(datasets) {
    components(n);
    orders.block.fillInteger(kCanary);
    flags.block.fillInteger(kCanary);
    // Temperature ranges that keep ln A small unless a test says otherwise.
    for (Index s = 1; s <= datasets; ++s)
      for (Index i = 1; i <= n; ++i)
        for (Index j = 1; j <= n; ++j) {
          params.set(5, i, j, s, 300);
          params.set(6, i, j, s, 400);
        }
  }
  void coefficients(Index i, Index j, Index s, double a, double b, double c, double d,
                    double e) const {
    params.set(1, i, j, s, a);
    params.set(2, i, j, s, b);
    params.set(3, i, j, s, c);
    params.set(4, i, j, s, d);
    params.set(7, i, j, s, e);
  }
  void run() const { VORAX_GM03I(&nset); }
};

using WilsonTest = HostTest;

struct OrderRow {
  double a, b, c, d, e;
  double order;
};

TEST_F(WilsonTest, CoefficientOrderIsTheLastCoefficientInUse) {
  const OrderRow rows[] = {
      {0, 0, 0, 0, 1e-3, 5}, {0.5, 0, 0.1, 0, 0, 3}, {0.5, 0, 0, 0, 0, 1},
      {0, 1, 0, 0, 0, 2},    {1, 1, 1, 1e-4, 0, 4},  {-0.0, -0.0, -0.0, -0.0, -0.0, 0},
      {kNaN, 0, 0, 0, 0, 1}, {0, 0, 0, 0, kNaN, 5},  {0, 0, 0, 0, 0, 0},
  };
  for (const OrderRow& row : rows) {
    rh::reset();
    const Wilson w(2, 1);
    w.coefficients(1, 2, 1, row.a, row.b, row.c, row.d, row.e);
    w.run();
    SCOPED_TRACE(testing::Message() << "a=" << row.a << " b=" << row.b << " c=" << row.c
                                    << " d=" << row.d << " e=" << row.e);
    EXPECT_EQ(w.orders(1, 1, 2, 1), row.order);
    EXPECT_EQ(w.orders(1, 2, 1, 1), 0.0);
    EXPECT_EQ(w.flags(1, 1), row.order == 0 ? 1.0 : 0.0);
    EXPECT_EQ(w.flags(2, 1), 1.0);
  }
}

TEST_F(WilsonTest, FlagLooksAtPairsWithTheComponentFirst) {
  const Wilson w(3, 1);
  w.coefficients(2, 1, 1, 0.1, 0, 0, 0, 0);  // only pair (2, 1) interacts
  w.run();
  EXPECT_EQ(w.flags(1, 1), 1.0);  // its pair (2, 1) does not count for component 1
  EXPECT_EQ(w.flags(2, 1), 0.0);
  EXPECT_EQ(w.flags(3, 1), 1.0);
  EXPECT_EQ(w.orders(1, 2, 1, 1), 1.0);
  for (Index i = 1; i <= 3; ++i) EXPECT_EQ(w.orders.raw(1, i, i, 1), kCanary) << "diagonal " << i;
  EXPECT_TRUE(rh::gateCalls().empty());  // not all zero, nothing large
}

// ln A = b / T for the checks below; the temperatures decide which checks fire.
struct CheckRow {
  const char* what;
  double Tl, Tu, a, b, c;
  bool lower, upper;
};

TEST_F(WilsonTest, LargeLnAChecksTenDegreesOutsideTheRange) {
  const CheckRow rows[] = {
      // T = 0 falls back to 273.15 K: 2000 / 273.15 = 7.3.
      {"Tl = 10 falls back", 10, 589, 0, 2000, 0, false, false},
      {"Tl = 10.5 checks at 0.5", 10.5, 589, 0, 2000, 0, true, false},
      // T = 600 falls back to 373.15 K: 4000 / 373.15 = 10.7; at 599, 6.7.
      {"Tu = 590 falls back", 1000, 590, 0, 4000, 0, false, true},
      {"Tu = 589 checks at 599", 1000, 589, 0, 4000, 0, false, false},
      {"both, lower first", 10.5, 590, 0, 4000, 0, true, true},
      {"|ln A| = 10 is not large", 300, 400, 10, 0, 0, false, false},
      {"negative ln A counts by magnitude", 300, 400, -10.5, 0, 0, true, true},
      // An upper check temperature below 0 is used as it is: ln of it is NaN, so no warning.
      {"Tu <= -10 used unchanged", 1000, -20, 50, 0, 0, true, false},
      {"NaN Tl takes no fall-back", kNaN, 589, 0, 2000, 0, false, false},
      // ln A = a + c ln T: at 273.15 K, 1 + 2 ln(273.15) = 12.2.
      {"c ln T", 5, 500, 1, 0, 2, true, true},
  };
  for (const CheckRow& row : rows) {
    rh::reset();
    const Wilson w(2, 1);
    w.coefficients(1, 2, 1, row.a, row.b, row.c, 0, 0);
    w.params.set(5, 1, 2, 1, row.Tl);
    w.params.set(6, 1, 2, 1, row.Tu);
    w.run();
    SCOPED_TRACE(row.what);
    std::vector<std::int64_t> expected;
    if (row.lower) expected.push_back(1);
    if (row.upper) expected.push_back(2);
    EXPECT_EQ(gateMessageNumbers(), expected);
  }
}

TEST_F(WilsonTest, LargeLnAWarningTextAndGateValues) {
  const Wilson w(2, 1);
  rh::setComponents({{"ETHANOL", "C2H6O"}, {"WATER", "H2O"}});
  rh::setControl(11, 4);
  rh::setControl(8, 6);
  rh::setMessageControl(20, 9);
  w.coefficients(2, 1, 1, 11, 0, 0, 0, 0);  // ln A = 11 everywhere
  w.run();

  ASSERT_EQ(rh::gateCalls().size(), 2u);
  for (std::int64_t number : {1, 2}) {
    // p8 is HOST_MSGCTL cell 20, 9 here, not the usual 2.
    expectGateCall(rh::gateCalls()[static_cast<std::size_t>(number - 1)], "GM03    I       ",
                   {3, number, 4, 6, 0, 1, 9});
  }
  const std::vector<std::string> expected = {
      record(lead("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET   1")),
      record(lead("COMPONENTS \"WATER   \" AND \"ETHANOL \" IN THE WILSON MODEL.")),
      record(lead("THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.")),
  };
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].records, 3);
  EXPECT_EQ(rh::prints()[0].issued, expected);
  EXPECT_EQ(rh::prints()[1].issued, expected);
}

TEST_F(WilsonTest, LargeValueChecksPassTheLevelTakenOnEntry) {
  // Data set 1 draws both large-value warnings, data set 2 is all zero. A gate that raises the
  // diagnostic level must not change what the later large-value call receives, while the
  // all-zero warning passes the level as it stands.
  const Wilson w(2, 2);
  w.coefficients(1, 2, 1, 11, 0, 0, 0, 0);
  rh::setControl(11, 3);
  rh::setGate([](const rh::GateCall&) {
    rh::setControl(11, 8);
    return std::int64_t{1};
  });
  w.run();
  ASSERT_EQ(rh::gateCalls().size(), 3u);
  EXPECT_EQ(rh::gateCalls()[0].level, 3);
  EXPECT_EQ(rh::gateCalls()[1].level, 3);
  EXPECT_EQ(rh::gateCalls()[2].level, 8);
  EXPECT_EQ(rh::gateCalls()[2].p8, 2);
}

TEST_F(WilsonTest, AllZeroWarningWithAndWithoutDataSetNumber) {
  {
    const Wilson w(2, 1);
    rh::setControl(11, 5);
    rh::setControl(8, 1);
    w.run();
    ASSERT_EQ(rh::gateCalls().size(), 1u);
    expectGateCall(rh::gateCalls()[0], "GM03    I       ", {3, 1, 5, 1, 0, 1, 2});
    EXPECT_EQ(printedMessages(), Messages{allZeroRecords(kAllZeroHeading)});
  }
  rh::reset();
  {
    const Wilson w(2, 2);
    w.run();
    EXPECT_EQ(printedMessages(), (Messages{allZeroRecords(kAllZeroHeading, " 1"),
                                           allZeroRecords(kAllZeroHeading, " 2")}));
  }
}

TEST_F(WilsonTest, DataSetNumbersBeyondTheirFields) {
  // With no components every data set is all zero; from data set 100 on the width-2 field
  // overflows. A large value in data set 100 still shows the number in its width-3 field.
  const Index nset = 100;
  Wilson w(0, nset);
  w.run();
  ASSERT_EQ(rh::prints().size(), 100u);
  EXPECT_EQ(rh::prints()[98].issued[0], allZeroRecords(kAllZeroHeading, "99")[0]);
  EXPECT_EQ(rh::prints()[99].issued[0], allZeroRecords(kAllZeroHeading, "**")[0]);

  rh::reset();
  const Wilson big(2, 1000);
  big.coefficients(1, 2, 100, 11, 0, 0, 0, 0);
  big.coefficients(1, 2, 1000, 11, 0, 0, 0, 0);
  for (Index s = 1; s <= 1000; ++s) big.coefficients(2, 1, s, 0.1, 0, 0, 0, 0);
  big.run();
  ASSERT_EQ(rh::prints().size(), 4u);
  EXPECT_EQ(rh::prints()[0].issued[0],
            record(lead("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET 100")));
  EXPECT_EQ(rh::prints()[2].issued[0],
            record(lead("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET ***")));
}

TEST_F(WilsonTest, SuppressionSwitchStopsOnlyTheAllZeroWarning) {
  const Wilson w(2, 2);
  w.coefficients(1, 2, 1, 11, 0, 0, 0, 0);  // data set 1: large; data set 2: all zero
  rh::setControl(30, 100);
  w.run();
  ASSERT_EQ(rh::gateCalls().size(), 2u);
  EXPECT_EQ(rh::gateCalls()[0].messageNumber, 1);
  EXPECT_EQ(rh::gateCalls()[1].messageNumber, 2);
  EXPECT_EQ(rh::prints().size(), 2u);
}

TEST_F(WilsonTest, NoComponentsOrOne) {
  {
    const Wilson w(0, 2);
    w.run();
    EXPECT_EQ(rh::prints().size(), 2u);  // each data set is all zero; no array cell exists
  }
  rh::reset();
  {
    const Wilson w(1, 1);
    w.coefficients(1, 1, 1, 5, 5, 5, 5, 5);  // the diagonal pair is never looked at
    w.run();
    EXPECT_EQ(w.flags(1, 1), 1.0);
    EXPECT_EQ(w.orders.raw(1, 1, 1, 1), kCanary);
    EXPECT_EQ(rh::prints().size(), 1u);
  }
}

TEST_F(WilsonTest, NothingHappensWithoutDataSets) {
  for (Index nset : {0, -3}) {
    rh::reset();
    Wilson w(2, 1);
    w.nset = nset;  // arrays exist for one data set; none is processed
    w.run();
    EXPECT_EQ(w.orders.raw(1, 1, 2, 1), kCanary);
    EXPECT_EQ(w.flags.raw(1, 1), kCanary);
    EXPECT_TRUE(rh::gateCalls().empty());
  }
}

// A problem touching every path, run under each placement: under guard pages a stray access
// crashes the test.
class WilsonPlacedTest : public PlacedHostTest {};

TEST_P(WilsonPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(
      GetParam(), kGateAnswersZeroOneTwo, {0}, [](const GateAnswer& gate, std::int64_t) {
        const Wilson w(3, 2);
        w.coefficients(1, 2, 1, 11, 0, 0, 0, 0);
        w.coefficients(3, 1, 1, 0, 0, 0.5, 0, 0);
        w.coefficients(2, 3, 1, 0, -4000, 0, 0, 1e-9);
        w.params.set(5, 2, 3, 1, 10.5);
        w.run();
        EXPECT_EQ(rh::gateCalls().size(), 4u);  // (1,2) twice, (2,3) lower, data set 2 all zero
        EXPECT_EQ(rh::prints().size(), gate.answer == 0 ? 0u : 4u);
        std::vector<std::int64_t> cells = w.orders.block.cells();
        for (std::int64_t c : w.flags.block.cells()) cells.push_back(c);
        EXPECT_EQ(w.orders(1, 3, 1, 1), 3.0);
        EXPECT_EQ(w.orders(1, 2, 3, 1), 5.0);
        EXPECT_EQ(w.flags(1, 2), 1.0);
        return cells;
      });
}

INSTANTIATE_TEST_SUITE_P(Placements, WilsonPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
