// NRTL set-up: the option services, then alpha (value 3) and value 4 made symmetric pass by
// pass, with the NRTL/3 and NRTL/4 warnings.
#include <cmath>
#include <cstring>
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
constexpr std::string_view kNrtl3 = "NRTL/3 BINARY PARAMETERS FOR COMPONENTS ";
constexpr std::string_view kNrtl4 = "NRTL/4 BINARY PARAMETERS FOR COMPONENTS ";

// The NRTL array of n components and nset data sets: every cell holds the canary, except values
// 3 and 4 of the pairs i != j, which hold 0.3 and 0 (not given on either side).
struct Nrtl {
  PairBlock params;
  Index nset;
  Nrtl(Index n, Index datasets, double tolerance = 0.01)
      : params(481, 8, n, datasets), nset(datasets) {
    components(n);
    rh::setTolerance(tolerance);
    params.block.fillInteger(kCanary);
    setOffDiagonal(params, 3, datasets, 0.3);
    setOffDiagonal(params, 4, datasets, 0);
  }
  // Value v of side (i, j) and of side (j, i).
  void sides(Index v, Index i, Index j, Index s, double first, double second) const {
    setSides(params, v, i, j, s, first, second);
  }
  void run() const { VORAX_GM15(&nset); }
};

// The cells the routine may write: values 3 and 4 of pairs off the diagonal.
bool reconciledCell(Index v, Index i, Index j, Index) { return (v == 3 || v == 4) && i != j; }

using NrtlTest = HostTest;

struct SidesRow {
  const char* what;
  double tolerance;
  double first, second;  // side (1, 2), side (2, 1)
  double expected;       // both sides afterwards, bit for bit
  bool warns;
};

void expectRow(const Nrtl& p, Index v, const SidesRow& row) {
  SCOPED_TRACE(row.what);
  EXPECT_EQ(bits(p.params(v, 1, 2, 1)), bits(row.expected));
  EXPECT_EQ(bits(p.params(v, 2, 1, 1)), bits(row.expected));
  EXPECT_EQ(gateMessageNumbers(),
            row.warns ? std::vector<std::int64_t>{v - 2} : std::vector<std::int64_t>{});
}

TEST_F(NrtlTest, AlphaWithinTheToleranceOfPointThreeIsNotGiven) {
  // 0.5 - 0.3 and 0.3 - 0.2 are exact in doubles (the operands are within a factor of two), so
  // these tolerances put the side exactly on the boundary of the band.
  const double onHalf = 0.5 - 0.3;
  const double onTwoTenths = 0.3 - 0.2;
  const double belowHalf = std::nextafter(onHalf, 0.0);
  const double nearPointThree = std::nextafter(0.3, 1.0);
  const SidesRow rows[] = {
      {"(i,j) at 0.3 takes (j,i)", 0.01, 0.3, 0.5, 0.5, false},
      {"(j,i) at 0.3 takes (i,j)", 0.01, 0.5, 0.3, 0.5, false},
      {"(i,j) tested first", 0.01, 0.3, 0.3 + 2 * 0.01, 0.3 + 2 * 0.01, false},
      {"both inside the band: (j,i)", 0.01, 0.305, 0.296, 0.296, false},
      {"(i,j) on the boundary is not given", onHalf, 0.5, 0.9, 0.9, false},
      {"(i,j) just outside the boundary", belowHalf, 0.5, 0.9, 0.5, true},
      {"(j,i) on the boundary is not given", onHalf, 0.9, 0.5, 0.9, false},
      {"(j,i) on the boundary below 0.3", onTwoTenths, 0.9, 0.2, 0.9, false},
      {"tolerance 0: exactly 0.3 only", 0, 0.3, 0.5, 0.5, false},
      {"tolerance 0: next double above 0.3 is given", 0, nearPointThree, 0.5, nearPointThree, true},
      {"given, different: (i,j) wins", 0.01, 0.2, 0.47, 0.2, true},
      {"given, equal", 0.01, 0.2, 0.2, 0.2, false},
      {"NaN on (i,j) takes (j,i)", 0.01, kNaN, 0.9, 0.9, false},
      {"NaN on both sides takes (j,i)", 0.01, kNaN, kNaN, kNaN, false},
      {"NaN on (j,i) only is given and different", 0.01, 0.9, kNaN, 0.9, true},
      {"NaN tolerance takes (j,i)", kNaN, 0.9, 0.5, 0.5, false},
      {"NaN tolerance takes (j,i) even at 0.3", kNaN, 0.9, 0.3, 0.3, false},
  };
  for (const SidesRow& row : rows) {
    rh::reset();
    const Nrtl p(2, 1, row.tolerance);
    p.sides(3, 1, 2, 1, row.first, row.second);
    p.run();
    expectRow(p, 3, row);
  }
}

TEST_F(NrtlTest, ValueFourOfZeroIsNotGiven) {
  const SidesRow rows[] = {
      {"(i,j) zero takes (j,i)", 0, 0, -1.5, -1.5, false},
      {"(j,i) zero takes (i,j)", 0, -1.5, 0, -1.5, false},
      {"both zero", 0, 0, 0, 0, false},
      {"-0 on (i,j) is zero", 0, -0.0, 4, 4, false},
      {"+0 on (i,j) takes -0 of (j,i)", 0, 0.0, -0.0, -0.0, false},
      {"-0 on (i,j) takes +0 of (j,i)", 0, -0.0, 0.0, 0.0, false},
      {"given, different: (i,j) wins", 0, 2, 3, 2, true},
      {"given, equal", 0, 2, 2, 2, false},
      {"near 0.3 is given for value 4", 0.01, 0.3, 3, 0.3, true},
      {"NaN on (i,j) is given", 0, kNaN, 3, kNaN, true},
      {"NaN on (j,i) is given", 0, 3, kNaN, 3, true},
      {"NaN on both sides differs", 0, kNaN, kNaN, kNaN, true},
      {"zero (i,j) takes a NaN", 0, 0, kNaN, kNaN, false},
  };
  for (const SidesRow& row : rows) {
    rh::reset();
    const Nrtl p(2, 1, row.tolerance);
    p.sides(4, 1, 2, 1, row.first, row.second);
    p.run();
    expectRow(p, 4, row);
  }
}

TEST_F(NrtlTest, WarningTextsAndGateValues) {
  const Nrtl p(2, 1);
  rh::setComponents({{"ETHANOL", "C2H6O"}, {"WATER", "H2O"}});
  rh::setControl(11, 4);
  rh::setControl(8, 6);
  p.sides(3, 1, 2, 1, 0.2, 0.47);
  p.sides(4, 2, 1, 1, 3, 2);  // side (1, 2) holds 2
  p.run();

  ASSERT_EQ(rh::gateCalls().size(), 2u);
  for (std::int64_t number : {1, 2}) {
    expectGateCall(rh::gateCalls()[static_cast<std::size_t>(number - 1)], "GM15            ",
                   {2, number, 4, 6, 0, 1, 2});
  }
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].records, 2);
  EXPECT_EQ(rh::prints()[1].records, 2);
  EXPECT_EQ(printedMessages(),
            (Messages{unsymmetricPairRecords(kNrtl3, "ETHANOL ", "WATER   ", "  1", " 0.200"),
                      unsymmetricPairRecords(kNrtl4, "ETHANOL ", "WATER   ", "  1", "  2.00")}));
}

TEST_F(NrtlTest, AlphaPassThenValueFourPassPerDataSet) {
  // Conflicts placed so that loop order and pass order differ from the order of placement.
  const Nrtl p(3, 2);
  p.sides(4, 1, 2, 1, 1, 2);
  p.sides(3, 2, 3, 1, 0.5, 0.6);
  p.sides(3, 1, 3, 1, 0.5, 0.6);
  p.sides(4, 1, 2, 2, 1, 2);
  p.sides(3, 1, 2, 2, 0.5, 0.6);
  p.run();
  EXPECT_EQ(printedMessages(),
            (Messages{unsymmetricPairRecords(kNrtl3, "C1      ", "C3      ", "  1", " 0.500"),
                      unsymmetricPairRecords(kNrtl3, "C2      ", "C3      ", "  1", " 0.500"),
                      unsymmetricPairRecords(kNrtl4, "C1      ", "C2      ", "  1", "  1.00"),
                      unsymmetricPairRecords(kNrtl3, "C1      ", "C2      ", "  2", " 0.500"),
                      unsymmetricPairRecords(kNrtl4, "C1      ", "C2      ", "  2", "  1.00")}));
}

TEST_F(NrtlTest, DataSetNumbersBeyondTheirField) {
  const Nrtl p(2, 1000);
  p.sides(3, 1, 2, 100, 0.2, 0.47);
  p.sides(3, 1, 2, 1000, 0.2, 0.47);
  p.run();
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[0].issued[1], notSymmetricRecord("100", " 0.200"));
  EXPECT_EQ(rh::prints()[1].issued[1], notSymmetricRecord("***", " 0.200"));
}

TEST_F(NrtlTest, OptionServicesOnEveryCallWithTheRoutinesOwnAreas) {
  // No data set, a negative count, then one data set twice (a warning the first time): the
  // services run on every call, before anything else, with the same three areas each time.
  const Nrtl p(2, 1);
  p.sides(3, 1, 2, 1, 0.2, 0.47);
  const std::int64_t counts[] = {0, -4, 1, 1};
  for (std::int64_t nset : counts) VORAX_GM15(&nset);

  const auto& gets = rh::optGetCalls();
  const auto& uses = rh::optUseCalls();
  ASSERT_EQ(gets.size(), 4u);
  ASSERT_EQ(uses.size(), 4u);
  std::vector<std::string> services;
  for (const auto& call : rh::serviceCalls()) services.push_back(call.service);
  EXPECT_EQ(services, (std::vector<std::string>{"HOST_OPTGET", "HOST_OPTUSE", "HOST_OPTGET",
                                                "HOST_OPTUSE", "HOST_OPTGET", "HOST_OPTUSE",
                                                "HOST_MSGCHECK", "HOST_MSGPRINT", "HOST_OPTGET",
                                                "HOST_OPTUSE"}));  // the pair is symmetric by then

  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(testing::Message() << "call " << k + 1);
    EXPECT_EQ(gets[k].optionArea, gets[0].optionArea);
    EXPECT_EQ(gets[k].auxArea, gets[0].auxArea);
    EXPECT_EQ(gets[k].cloc, HOST_CLOC);
    EXPECT_EQ(uses[k].optionArea, gets[0].optionArea);
    EXPECT_EQ(uses[k].flagWord, uses[0].flagWord);
    // HOST_OPTUSE left 7 in the flag word last time: it is reset before every call.
    EXPECT_EQ(uses[k].flagOnEntry, 0);
    // The host's mark from this call's HOST_OPTGET reaches HOST_OPTUSE, and the mark of the
    // previous call is still there at the next HOST_OPTGET: the routine touches neither area.
    std::int64_t optionSeenByUse, optionSeenByGet, auxSeenByGet;
    std::memcpy(&optionSeenByUse, uses[k].optionOnEntry.data(), 8);
    std::memcpy(&optionSeenByGet, gets[k].optionOnEntry.data(), 8);
    std::memcpy(&auxSeenByGet, gets[k].auxOnEntry.data(), 8);
    EXPECT_EQ(optionSeenByUse, static_cast<std::int64_t>(k + 1));
    if (k > 0) {
      EXPECT_EQ(optionSeenByGet, static_cast<std::int64_t>(k));
      EXPECT_EQ(auxSeenByGet, static_cast<std::int64_t>(k));
    }
    // The rest of the option area was never written by anyone, so it is still zero from load.
    for (std::size_t b = 8; b < 48; ++b) EXPECT_EQ(uses[k].optionOnEntry[b], 0) << "byte " << b;
    for (std::size_t b = 8; b < 16; ++b) EXPECT_EQ(gets[k].auxOnEntry[b], 0) << "byte " << b;
  }
  // The flag word is an area of its own, apart from the other two.
  const auto* option = static_cast<const unsigned char*>(gets[0].optionArea);
  const auto* aux = static_cast<const unsigned char*>(gets[0].auxArea);
  const auto* flag = reinterpret_cast<const unsigned char*>(uses[0].flagWord);
  EXPECT_TRUE(flag + 8 <= option || flag >= option + 48);
  EXPECT_TRUE(flag + 8 <= aux || flag >= aux + 16);
  EXPECT_TRUE(aux + 16 <= option || aux >= option + 48);
}

TEST_F(NrtlTest, NoDataSetOrFewerThanTwoComponentsChangesNothing) {
  struct Case {
    Index n, nset;
  };
  for (const Case c : {Case{2, 0}, Case{2, -1}, Case{1, 1}, Case{0, 2}}) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " nset=" << c.nset);
    rh::reset();
    Nrtl p(c.n, 1);
    if (c.n == 2) p.sides(3, 1, 2, 1, 0.2, 0.47);
    const std::vector<std::int64_t> before = p.params.block.cells();
    p.nset = c.nset;
    p.run();
    EXPECT_EQ(p.params.block.cells(), before);
    EXPECT_TRUE(rh::gateCalls().empty());
    EXPECT_EQ(rh::optGetCalls().size(), 1u);
    EXPECT_EQ(rh::optUseCalls().size(), 1u);
  }
}

TEST_F(NrtlTest, LocationsTakenOnEntryServeTheWholeCall) {
  // A gate that moves the NRTL slot and the identifiers elsewhere at the first warning: the rest
  // of the call still works on the arrays located on entry.
  const Nrtl p(3, 1);
  p.sides(3, 1, 2, 1, 0.2, 0.47);
  p.sides(3, 1, 3, 1, 0.2, 0.47);
  const Block elsewhere = rh::allocate(8 * 9);
  const Block otherIds = rh::allocate(6);
  otherIds.fillInteger(0x2020202020202020LL);
  rh::setGate([&](const rh::GateCall&) {
    HOST_PLOC[480] = elsewhere.slotValue();
    HOST_CLOC[1] = otherIds.slotValue();
    return std::int64_t{1};
  });
  p.run();
  EXPECT_EQ(p.params(3, 3, 1, 1), 0.2);
  ASSERT_EQ(rh::prints().size(), 2u);
  EXPECT_EQ(rh::prints()[1].issued[0], pairHeadingRecord(kNrtl3, "C1      ", "C3      "));
  for (std::int64_t c : elsewhere.cells()) EXPECT_EQ(c, 0);
}

// A problem touching every path, run under each placement and with every gate answer: under
// guard pages a stray access crashes the test, and the cells the routine may not write keep
// their canary.
class NrtlPlacedTest : public PlacedHostTest {};

TEST_P(NrtlPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(GetParam(), kGateAnswers, {0, 100},
                                  [](const GateAnswer& gate, std::int64_t suppression) {
                                    const Nrtl p(3, 2);
                                    p.sides(3, 1, 2, 1, 0.2, 0.47);  // conflict
                                    p.sides(3, 1, 3, 1, 0.3, 0.6);   // fill from (j, i)
                                    p.sides(4, 2, 3, 1, 2, 3);       // conflict
                                    p.sides(4, 1, 3, 2, 0, -1.5);    // fill from (j, i)
                                    p.sides(4, 2, 3, 2, 5, 0);       // fill from (i, j)
                                    p.run();
                                    const std::size_t calls = suppression == 100 ? 0 : 2;
                                    EXPECT_EQ(rh::gateCalls().size(), calls);
                                    EXPECT_EQ(rh::prints().size(), gate.nonZeroIssues ? calls : 0u);
                                    EXPECT_EQ(p.params(3, 2, 1, 1), 0.2);
                                    EXPECT_EQ(p.params(3, 1, 3, 1), 0.6);
                                    EXPECT_EQ(p.params(4, 3, 2, 1), 2.0);
                                    EXPECT_EQ(p.params(4, 1, 3, 2), -1.5);
                                    EXPECT_EQ(p.params(4, 3, 2, 2), 5.0);
                                    expectCanaryExcept(p.params, 2, reconciledCell);
                                    return p.params.block.cells();
                                  });
}

INSTANTIATE_TEST_SUITE_P(Placements, NrtlPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
