// Van Laar set-up: values 3 and 4 filled from a zero side, then checked, pair by pair, with the
// VANL/3 and VANL/4 warnings.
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
constexpr std::string_view kVanl3 = "VANL/3 BINARY PARAMETERS FOR COMPS ";
constexpr std::string_view kVanl4 = "VANL/4 BINARY PARAMETERS FOR COMPS ";

// The Van Laar array of n components and nset data sets: every cell holds the canary, except
// values 3 and 4 of the pairs i != k, which hold 0 (not given on either side).
struct VanLaar {
  PairBlock params;
  Index nset;
  VanLaar(Index n, Index datasets) : params(483, 6, n, datasets), nset(datasets) {
    components(n);
    params.block.fillInteger(kCanary);
    setOffDiagonal(params, 3, datasets, 0);
    setOffDiagonal(params, 4, datasets, 0);
  }
  void sides(Index v, Index i, Index k, Index s, double first, double second) const {
    setSides(params, v, i, k, s, first, second);
  }
  void run() const { VORAX_GM041(&nset); }
};

bool reconciledCell(Index v, Index i, Index k, Index) { return (v == 3 || v == 4) && i != k; }

using VanLaarTest = HostTest;

struct SidesRow {
  const char* what;
  double first, second;                  // side (1, 2), side (2, 1)
  double expectedFirst, expectedSecond;  // bit for bit
  bool warns;
};

TEST_F(VanLaarTest, ZeroSideIsFilledAndSideIKWinsAConflict) {
  const SidesRow rows[] = {
      {"(i,k) zero takes (k,i)", 0, 1.7, 1.7, 1.7, false},
      {"(k,i) zero takes (i,k)", 1.7, 0, 1.7, 1.7, false},
      {"both zero", 0, 0, 0, 0, false},
      // Both sides 0 change nothing, so each keeps its own sign.
      {"-0 and +0 stay", -0.0, 0.0, -0.0, 0.0, false},
      {"+0 and -0 stay", 0.0, -0.0, 0.0, -0.0, false},
      {"-0 is zero", -0.0, 2.5, 2.5, 2.5, false},
      {"given, different", 1.2, 0.8, 1.2, 1.2, true},
      {"given, equal", 1.2, 1.2, 1.2, 1.2, false},
      // A NaN is not zero: it fills a zero side, and then differs from itself.
      {"NaN fills a zero (k,i), then differs", kNaN, 0, kNaN, kNaN, true},
      {"NaN fills a zero (i,k), then differs", 0, kNaN, kNaN, kNaN, true},
      {"NaN on (k,i) only", 1.2, kNaN, 1.2, 1.2, true},
  };
  for (Index v : {3, 4}) {
    for (const SidesRow& row : rows) {
      SCOPED_TRACE(testing::Message() << "value " << v << ": " << row.what);
      rh::reset();
      const VanLaar p(2, 1);
      p.sides(v, 1, 2, 1, row.first, row.second);
      p.run();
      EXPECT_EQ(bits(p.params(v, 1, 2, 1)), bits(row.expectedFirst));
      EXPECT_EQ(bits(p.params(v, 2, 1, 1)), bits(row.expectedSecond));
      EXPECT_EQ(gateMessageNumbers(),
                row.warns ? std::vector<std::int64_t>{v - 2} : std::vector<std::int64_t>{});
    }
  }
}

TEST_F(VanLaarTest, WarningTextsAndGateValues) {
  const VanLaar p(2, 1);
  rh::setComponents({{"ACETONE", "C3H6O"}, {"CHCL3", "CHCl3"}});
  rh::setControl(11, 4);
  rh::setControl(8, 6);
  p.sides(3, 1, 2, 1, 1.2, 0.8);
  p.sides(4, 1, 2, 1, 0.5, 0.7);
  p.run();

  ASSERT_EQ(rh::gateCalls().size(), 2u);
  for (std::int64_t number : {1, 2}) {
    expectGateCall(rh::gateCalls()[static_cast<std::size_t>(number - 1)], "GM04    1       ",
                   {2, number, 4, 6, 0, 1, 2});
  }
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].records, 2);
  EXPECT_EQ(rh::prints()[1].records, 2);
  EXPECT_EQ(printedMessages(),
            (Messages{unsymmetricPairRecords(kVanl3, "ACETONE ", "CHCL3   ", "  1", "  1.20"),
                      unsymmetricPairRecords(kVanl4, "ACETONE ", "CHCL3   ", "  1", " 0.500")}));
}

TEST_F(VanLaarTest, WarningsOfOnePairComeTogether) {
  // Pair (1, 2) differs in both values, pair (1, 3) has value 3 filled silently and value 4 in
  // conflict, pair (2, 3) differs in value 3; data set 2 differs in value 4 of (1, 2).
  const VanLaar p(3, 2);
  p.sides(3, 1, 2, 1, 1, 2);
  p.sides(4, 1, 2, 1, 3, 4);
  p.sides(3, 1, 3, 1, 0, 5);
  p.sides(4, 1, 3, 1, 6, 7);
  p.sides(3, 2, 3, 1, 8, 9);
  p.sides(4, 1, 2, 2, 3, 4);
  p.run();
  EXPECT_EQ(gateMessageNumbers(), (std::vector<std::int64_t>{1, 2, 2, 1, 2}));
  EXPECT_EQ(printedFirstRecords(),
            (std::vector<std::string>{pairHeadingRecord(kVanl3, "C1      ", "C2      "),
                                      pairHeadingRecord(kVanl4, "C1      ", "C2      "),
                                      pairHeadingRecord(kVanl4, "C1      ", "C3      "),
                                      pairHeadingRecord(kVanl3, "C2      ", "C3      "),
                                      pairHeadingRecord(kVanl4, "C1      ", "C2      ")}));
  EXPECT_EQ(rh::prints()[2].issued[1], notSymmetricRecord("  1", "  6.00"));
  EXPECT_EQ(rh::prints()[4].issued[1], notSymmetricRecord("  2", "  3.00"));
  EXPECT_EQ(p.params(3, 1, 3, 1), 5.0);
  EXPECT_EQ(p.params(3, 3, 1, 1), 5.0);
}

TEST_F(VanLaarTest, BothValuesAreFilledBeforeEitherIsChecked) {
  // A gate that looks at the array while VANL/3 is asked: value 4 of the pair is filled already.
  const VanLaar p(2, 1);
  p.sides(3, 1, 2, 1, 1.2, 0.8);
  p.sides(4, 1, 2, 1, 0, 2.5);
  std::vector<double> seen;
  rh::setGate([&](const rh::GateCall&) {
    seen = {p.params(3, 1, 2, 1), p.params(3, 2, 1, 1), p.params(4, 1, 2, 1)};
    return std::int64_t{1};
  });
  p.run();
  EXPECT_EQ(seen, (std::vector<double>{1.2, 0.8, 2.5}));
  EXPECT_EQ(p.params(3, 2, 1, 1), 1.2);
}

TEST_F(VanLaarTest, DataSetNumbersBeyondTheirField) {
  const VanLaar p(2, 1000);
  p.sides(3, 1, 2, 100, 1.2, 0.8);
  p.sides(3, 1, 2, 1000, 1.2, 0.8);
  p.run();
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].issued[1], notSymmetricRecord("100", "  1.20"));
  EXPECT_EQ(rh::prints()[1].issued[1], notSymmetricRecord("***", "  1.20"));
}

TEST_F(VanLaarTest, NoDataSetOrFewerThanTwoComponentsChangesNothing) {
  struct Case {
    Index n, nset;
  };
  for (const Case c : {Case{2, 0}, Case{2, -1}, Case{1, 1}, Case{0, 2}}) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " nset=" << c.nset);
    rh::reset();
    VanLaar p(c.n, 1);
    if (c.n == 2) p.sides(3, 1, 2, 1, 0, 1.7);
    const std::vector<std::int64_t> before = p.params.block.cells();
    p.nset = c.nset;
    p.run();
    EXPECT_EQ(p.params.block.cells(), before);
    EXPECT_TRUE(rh::serviceCalls().empty());
  }
}

class VanLaarPlacedTest : public PlacedHostTest {};

TEST_P(VanLaarPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(GetParam(), kGateAnswers, {0, 100},
                                  [](const GateAnswer& gate, std::int64_t suppression) {
                                    const VanLaar p(3, 2);
                                    p.sides(3, 1, 2, 1, 1.2, 0.8);  // conflict
                                    p.sides(4, 1, 2, 1, 0, 2.5);    // fill (i, k)
                                    p.sides(3, 2, 3, 1, -4, 0);     // fill (k, i)
                                    p.sides(4, 1, 3, 2, 6, 7);      // conflict
                                    p.run();
                                    const std::size_t calls = suppression == 100 ? 0 : 2;
                                    EXPECT_EQ(rh::gateCalls().size(), calls);
                                    EXPECT_EQ(rh::prints().size(), gate.nonZeroIssues ? calls : 0u);
                                    EXPECT_EQ(p.params(3, 2, 1, 1), 1.2);
                                    EXPECT_EQ(p.params(4, 1, 2, 1), 2.5);
                                    EXPECT_EQ(p.params(3, 3, 2, 1), -4.0);
                                    EXPECT_EQ(p.params(4, 3, 1, 2), 6.0);
                                    expectCanaryExcept(p.params, 2, reconciledCell);
                                    return p.params.block.cells();
                                  });
}

INSTANTIATE_TEST_SUITE_P(Placements, VanLaarPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
