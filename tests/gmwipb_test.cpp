// GMWIPB working copy: the symmetric copy written into the working array, the excluded
// component, the three value passes and a warning issued only on a positive gate answer.
#include <limits>
#include <string>
#include <vector>

#include "support/host.hpp"
#include "support/pair_checks.hpp"
#include "support/warnings.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The GMWIPB arrays of n components and nset data sets: the source all zero, the working array
// all canary, every component flag 0.
struct Gmwipb {
  PairBlock source, working;
  ComponentBlock flags;
  Index nset;
  Gmwipb(Index n, Index datasets)
      : source(238, 3, n, datasets),
        working(242, 3, n, datasets),
        flags(241, n, datasets),
        nset(datasets) {
    components(n);
    working.block.fillInteger(kCanary);
  }
  void sides(Index m, Index j, Index k, Index s, double first, double second) const {
    setSides(source, m, j, k, s, first, second);
  }
  void run() const { VORAX_GM23I(&nset); }
};

using GmwipbTest = HostTest;

struct SidesRow {
  const char* what;
  double first, second;  // source (1, 2), source (2, 1)
  double expected;       // both working sides, bit for bit
  bool warns;
};

TEST_F(GmwipbTest, ZeroSideTakesTheOtherAndSideJKWinsAConflict) {
  const SidesRow rows[] = {
      {"both zero", 0, 0, 0, false},
      // Two zero sides give 0 itself, whatever their signs.
      {"-0 and -0 give +0", -0.0, -0.0, 0.0, false},
      {"+0 and -0 give +0", 0.0, -0.0, 0.0, false},
      {"(j,k) zero takes (k,j)", 0, 5, 5, false},
      {"(k,j) zero takes (j,k)", 5, 0, 5, false},
      {"-0 is zero", -0.0, 5, 5, false},
      {"given, different", 1.5, 2.5, 1.5, true},
      {"given, equal", 2.5, 2.5, 2.5, false},
      {"NaN with a zero side is taken", kNaN, 0, kNaN, false},
      {"zero side takes a NaN", 0, kNaN, kNaN, false},
      {"NaN on both sides differs", kNaN, kNaN, kNaN, true},
  };
  for (Index m : {1, 2, 3}) {
    for (const SidesRow& row : rows) {
      SCOPED_TRACE(testing::Message() << "value " << m << ": " << row.what);
      rh::reset();
      const Gmwipb g(2, 1);
      g.sides(m, 1, 2, 1, row.first, row.second);
      const std::vector<std::int64_t> source = g.source.block.cells();
      g.run();
      EXPECT_EQ(bits(g.working(m, 1, 2, 1)), bits(row.expected));
      EXPECT_EQ(bits(g.working(m, 2, 1, 1)), bits(row.expected));
      EXPECT_EQ(rh::gateCalls().size(), row.warns ? 1u : 0u);
      EXPECT_EQ(g.source.block.cells(), source);
    }
  }
}

TEST_F(GmwipbTest, WarningTextAndGateValues) {
  const Gmwipb g(2, 1);
  rh::setComponents({{"METHANOL", "CH4O"}, {"N2", "N2"}});
  rh::setControl(11, 4);
  rh::setControl(8, 6);
  g.sides(2, 1, 2, 1, 1.5, 2.5);
  g.run();

  ASSERT_EQ(rh::gateCalls().size(), 1u);
  expectGateCall(rh::gateCalls()[0], "GM23    I       ", {3, 1, 4, 6, 0, 1, 2});
  ASSERT_EQ(rh::prints().size(), 1u);
  EXPECT_EQ(rh::prints()[0].records, 2);
  EXPECT_EQ(printedMessages(),
            Messages{unsymmetricPairRecords("GMWIPB(2,*) BINARY PARAMETERS FOR COMPONENTS ",
                                            "METHANOL", "N2      ", "  1", "  1.50")});
}

TEST_F(GmwipbTest, ValueByValueThenDataSetByDataSet) {
  const Gmwipb g(3, 2);
  g.sides(2, 1, 2, 1, 1, 2);
  g.sides(1, 2, 3, 1, 3, 4);
  g.sides(1, 1, 3, 1, 5, 6);
  g.sides(3, 1, 2, 1, 7, 8);
  g.sides(1, 1, 2, 2, 9, 10);
  g.run();
  const std::string_view value1 = "GMWIPB(1,*) BINARY PARAMETERS FOR COMPONENTS ";
  const std::string_view value2 = "GMWIPB(2,*) BINARY PARAMETERS FOR COMPONENTS ";
  const std::string_view value3 = "GMWIPB(3,*) BINARY PARAMETERS FOR COMPONENTS ";
  EXPECT_EQ(printedMessages(),
            (Messages{unsymmetricPairRecords(value1, "C1      ", "C3      ", "  1", "  5.00"),
                      unsymmetricPairRecords(value1, "C2      ", "C3      ", "  1", "  3.00"),
                      unsymmetricPairRecords(value2, "C1      ", "C2      ", "  1", "  1.00"),
                      unsymmetricPairRecords(value3, "C1      ", "C2      ", "  1", "  7.00"),
                      unsymmetricPairRecords(value1, "C1      ", "C2      ", "  2", "  9.00")}));
}

TEST_F(GmwipbTest, TheHighestFlaggedComponentIsExcluded) {
  // Data set 1: flags above 0 for components 2 and 4 of five, so only 4 is excluded. Data set 2:
  // flags of 0, less than 0 and NaN exclude nothing but component 3, flagged alone.
  const Index n = 5;
  const Gmwipb g(n, 2);
  g.flags.set(2, 1, 1);
  g.flags.set(4, 1, 0.5);
  g.flags.set(1, 2, -1);
  g.flags.set(2, 2, kNaN);
  g.flags.set(3, 2, 2);
  for (Index s = 1; s <= 2; ++s)
    for (Index m = 1; m <= 3; ++m)
      for (Index j = 1; j <= n; ++j)
        for (Index k = 1; k <= n; ++k) g.source.set(m, j, k, s, 10 * j + k);  // all in conflict
  g.run();
  for (Index s = 1; s <= 2; ++s) {
    const Index excluded = s == 1 ? 4 : 3;
    for (Index m = 1; m <= 3; ++m)
      for (Index j = 1; j <= n; ++j)
        for (Index k = 1; k <= n; ++k) {
          SCOPED_TRACE(testing::Message()
                       << "data set " << s << " value " << m << " pair (" << j << ", " << k << ")");
          if (j == excluded || k == excluded) {
            EXPECT_EQ(g.working.raw(m, j, k, s), kCanary);
          } else {
            const Index low = j < k ? j : k, high = j < k ? k : j;
            EXPECT_EQ(g.working(m, j, k, s), static_cast<double>(10 * low + high));
          }
        }
  }
  // Four components take part in each data set: six pairs and three values warn.
  EXPECT_EQ(rh::gateCalls().size(), 2u * 6u * 3u);
}

TEST_F(GmwipbTest, OneComponent) {
  for (double flag : {0.0, -2.0, 1.0}) {
    SCOPED_TRACE(testing::Message() << "flag " << flag);
    rh::reset();
    const Gmwipb g(1, 1);
    g.flags.set(1, 1, flag);
    for (Index m = 1; m <= 3; ++m) g.source.set(m, 1, 1, 1, -0.5 * static_cast<double>(m));
    g.run();
    for (Index m = 1; m <= 3; ++m) {
      if (flag > 0) {
        EXPECT_EQ(g.working.raw(m, 1, 1, 1), kCanary);
      } else {
        EXPECT_EQ(g.working(m, 1, 1, 1), -0.5 * static_cast<double>(m));
      }
    }
    EXPECT_TRUE(rh::serviceCalls().empty());
  }
}

TEST_F(GmwipbTest, NoDataSetWritesNothing) {
  for (Index nset : {0, -1}) {
    rh::reset();
    Gmwipb g(2, 1);
    g.sides(1, 1, 2, 1, 1.5, 2.5);
    g.nset = nset;
    g.run();
    expectCanaryExcept(g.working, 1, [](Index, Index, Index, Index) { return false; });
    EXPECT_TRUE(rh::serviceCalls().empty());
  }
}

TEST_F(GmwipbTest, DataSetNumbersBeyondTheirField) {
  const Gmwipb g(2, 1000);
  g.sides(1, 1, 2, 100, 1.5, 2.5);
  g.sides(1, 1, 2, 1000, 1.5, 2.5);
  g.run();
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].issued[1], notSymmetricRecord("100", "  1.50"));
  EXPECT_EQ(rh::prints()[1].issued[1], notSymmetricRecord("***", "  1.50"));
}

class GmwipbPlacedTest : public PlacedHostTest {};

TEST_P(GmwipbPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(
      GetParam(), kGateAnswers, {0, 100}, [](const GateAnswer& gate, std::int64_t suppression) {
        const Gmwipb g(4, 2);
        // The source cells of component 3 in data set 1 keep the canary: were they read, their NaN
        // sides would draw warnings.
        g.source.block.fillInteger(kCanary);
        for (Index s = 1; s <= 2; ++s)
          for (Index m = 1; m <= 3; ++m)
            for (Index j = 1; j <= 4; ++j)
              for (Index k = 1; k <= 4; ++k)
                if (s == 2 || (j != 3 && k != 3)) g.source.set(m, j, k, s, j == k ? 0.25 * m : 0);
        g.flags.set(3, 1, 1);           // component 3 excluded in data set 1 only
        g.sides(2, 1, 2, 1, 1.5, 2.5);  // conflict
        g.sides(1, 2, 4, 1, 0, 4);      // fill from (k, j)
        g.sides(3, 1, 3, 2, 6, 0);      // fill from (j, k)
        g.sides(1, 3, 4, 2, 7, 8);      // conflict
        g.source.set(1, 3, 3, 2, 9);
        const std::vector<std::int64_t> source = g.source.block.cells();
        g.run();
        const std::size_t calls = suppression == 100 ? 0 : 2;
        EXPECT_EQ(rh::gateCalls().size(), calls);
        EXPECT_EQ(rh::prints().size(), gate.positiveIssues ? calls : 0u);
        EXPECT_EQ(g.source.block.cells(), source);
        EXPECT_EQ(g.working(2, 2, 1, 1), 1.5);
        EXPECT_EQ(g.working(1, 4, 2, 1), 4.0);
        EXPECT_EQ(g.working(3, 3, 1, 2), 6.0);
        EXPECT_EQ(g.working(1, 4, 3, 2), 7.0);
        EXPECT_EQ(g.working(1, 3, 3, 2), 9.0);
        EXPECT_EQ(g.working(3, 4, 4, 1), 0.75);
        // Only the pairs of component 3 in data set 1 are left alone.
        expectCanaryExcept(g.working, 2, [](Index, Index j, Index k, Index s) {
          return s == 2 || (j != 3 && k != 3);
        });
        return g.working.block.cells();
      });
}

INSTANTIATE_TEST_SUITE_P(Placements, GmwipbPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
