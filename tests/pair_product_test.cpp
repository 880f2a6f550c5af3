// Pair product matrix set-up: the parameter fetch, the component records, the first factor's
// fill, the usable components, the matrix and the GMSHXL symmetry warning.
#include <bit>
#include <cmath>
#include <cstdint>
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
constexpr double kMark = 1e30;

// The fill rule's numerator: one unit in the last place below the double nearest to 894.45.
const double kFillNumerator = std::bit_cast<double>(std::uint64_t{0x408BF39999999999});
double filled(double X, double Y) { return (kFillNumerator / X + 5.7) * Y; }

// Off-diagonal matrix value of the pair (i, j), multiplied in the order the method gives.
double pairProduct(double Ai, double Bi, double Aj, double Bj, double k) {
  const double U = Ai * Bi;
  return ((Aj * U) * Bj) * (1 - k);
}
double diagonal(double A, double B) { return (A * B) * (A * B); }

// Equal bit for bit, or both NaN (a NaN's payload is the arithmetic's affair).
bool same(double x, double y) { return (std::isnan(x) && std::isnan(y)) || bits(x) == bits(y); }

// The arrays of n components and nset data sets: A and B given, C, X and Y missing, K zero, the
// matrix and the records holding the canary. The host answers switch 0 unless told otherwise.
struct PairProduct {
  ComponentBlock A, B, C, Y;
  Block X;
  PairBlock K, M;
  Block R;
  Index n, nset;
  PairProduct(Index count, Index datasets)
      : A(211, count, datasets),
        B(51, count, datasets),
        C(710, count, datasets),
        Y(452, count, datasets),
        X(rh::place(416, static_cast<std::size_t>(count))),
        K(212, 1, count, datasets),
        M(209, 1, count, datasets),
        R(rh::place(819, static_cast<std::size_t>(4 * count * datasets))),
        n(count),
        nset(datasets) {
    rh::setMarker(kMark);
    components(count);
    C.block.fillReal(kMark);
    Y.block.fillReal(kMark);
    X.fillReal(kMark);
    M.block.fillInteger(kCanary);
    R.fillInteger(kCanary);
    for (Index s = 1; s <= datasets; ++s)
      for (Index i = 1; i <= count; ++i) {
        A.set(i, s, 1.0 + 0.5 * static_cast<double>(i));
        B.set(i, s, 0.25 * static_cast<double>(i + s));
      }
  }
  Index recordElement(Index c, Index i, Index s) const {
    return vt::componentElement(4, n, c, i, s);
  }
  double record(Index c, Index i, Index s) const { return R.real(recordElement(c, i, s)); }
  std::int64_t recordRaw(Index c, Index i, Index s) const {
    return R.integer(recordElement(c, i, s));
  }
  void gmshxl(Index i, Index j, Index s, double kij, double kji) const {
    K.set(1, i, j, s, kij);
    K.set(1, j, i, s, kji);
  }
  void run() const { VORAX_GM02(&nset); }
};

using PairProductTest = HostTest;

TEST_F(PairProductTest, MatrixFromFactorsInTheStatedOrder) {
  const PairProduct p(3, 1);
  const double A[] = {0, 0.1, 0.3, 1.3};
  const double B[] = {0, 0.1, 3.7, 0.9};
  for (Index i = 1; i <= 3; ++i) {
    p.A.set(i, 1, A[i]);
    p.B.set(i, 1, B[i]);
  }
  p.gmshxl(1, 2, 1, 0.3, 0.3);
  p.gmshxl(1, 3, 1, 0, 0);
  p.gmshxl(2, 3, 1, 0, 0.25);  // a zero first side takes the second unchecked
  const std::vector<std::int64_t> gmshxlBefore = p.K.block.cells();
  p.run();

  // The order matters: the product of the two components' products rounds differently here.
  const double v12 = pairProduct(A[1], B[1], A[2], B[2], 0.3);
  ASSERT_NE(v12, (A[1] * B[1]) * (A[2] * B[2]) * (1 - 0.3));
  const double expected[4][4] = {
      {},
      {0, diagonal(A[1], B[1]), v12, pairProduct(A[1], B[1], A[3], B[3], 0)},
      {0, v12, diagonal(A[2], B[2]), pairProduct(A[2], B[2], A[3], B[3], 0.25)},
      {0, pairProduct(A[1], B[1], A[3], B[3], 0), pairProduct(A[2], B[2], A[3], B[3], 0.25),
       diagonal(A[3], B[3])},
  };
  for (Index i = 1; i <= 3; ++i)
    for (Index j = 1; j <= 3; ++j) {
      EXPECT_EQ(bits(p.M(1, i, j, 1)), bits(expected[i][j])) << "M(" << i << ", " << j << ")";
    }
  EXPECT_EQ(p.K.block.cells(), gmshxlBefore);
  EXPECT_TRUE(rh::gateCalls().empty());
  for (Index i = 1; i <= 3; ++i) EXPECT_EQ(p.record(4, i, 1), kMark) << "switch off: C as is";

  ASSERT_EQ(rh::parFetchCalls().size(), 1u);
  const rh::ParFetchCall& call = rh::parFetchCalls()[0];
  EXPECT_EQ(call.datasetCell, 1);
  EXPECT_EQ(call.name, "GMXS    H       ");
  EXPECT_EQ(std::vector<std::int64_t>({call.ctl1, call.ctl2, call.ctl3, call.one, call.ctl4}),
            std::vector<std::int64_t>({1, 0, 0, 1, 0}));
}

TEST_F(PairProductTest, RecordTakesFormulaCellsAsSignedIntegers) {
  const PairProduct p(2, 1);
  const Block formulas = rh::placeComponentData(1, 6);
  // Component 1: "H2O " and four blanks, then two blank cells, little-endian.
  formulas.setInteger(1, 0x20202020204F3248);
  formulas.setInteger(2, 0x2020202020202020);
  formulas.setInteger(3, 0x2020202020202020);
  // Component 2: raw integers, the sign bit included.
  formulas.setInteger(4, -3);
  formulas.setInteger(5, std::numeric_limits<std::int64_t>::max());
  formulas.setInteger(6, std::numeric_limits<std::int64_t>::min());
  p.C.set(1, 1, 7.5);
  p.run();
  // Reals near 2^61 are 512 apart: the low nine bits, 0x048 and 0x020, round down.
  EXPECT_EQ(p.record(1, 1, 1), static_cast<double>(std::int64_t{0x20202020204F3200}));
  EXPECT_EQ(p.record(2, 1, 1), 2314885530818453504.0);  // 0x2020202020202000
  EXPECT_EQ(p.record(3, 1, 1), 2314885530818453504.0);
  EXPECT_EQ(p.record(4, 1, 1), 7.5);
  EXPECT_EQ(p.record(1, 2, 1), -3.0);
  EXPECT_EQ(p.record(2, 2, 1), 9223372036854775808.0);  // 2^63 - 1 rounds up to 2^63
  EXPECT_EQ(p.record(3, 2, 1), -9223372036854775808.0);
  EXPECT_EQ(p.record(4, 2, 1), kMark);
}

// Component 2 has the values of the row; components 1 and 3 keep their given A and B (their C
// is missing, so B' is B either way). Every pair has k = 0.5.
struct SecondFactorRow {
  const char* what;
  std::int64_t alternativeSwitch;
  double C, B;
  double recordCell4;
  bool usable;
  double secondFactor;  // B' of component 2 when usable
};

TEST_F(PairProductTest, SwitchChoosesTheSecondFactorAndUsability) {
  const SecondFactorRow rows[] = {
      {"off: C is only recorded", 0, 5, 3, 5, true, 3},
      {"off: a missing C is recorded as it is", 0, kMark, 3, kMark, true, 3},
      {"off: -MARK is a given B", 0, 5, -kMark, 5, true, -kMark},
      {"off: B missing", 0, 5, kMark, 5, false, 0},
      {"off: NaN B is usable", 0, 5, kNaN, 5, true, kNaN},
      {"on: C is used", 1, 5, 3, 5, true, 5},
      {"on: a switch of -1 counts as on", -1, 5, 3, 5, true, 5},
      {"on: missing C takes B", 1, kMark, 3, 3, true, 3},
      {"on: C = -MARK takes B", 1, -kMark, 3, 3, true, 3},
      {"on: C and B missing", 1, kMark, kMark, kMark, false, 0},
      {"on: C = -MARK, B = -MARK", 1, -kMark, -kMark, -kMark, false, 0},
      {"on: B = -MARK is not taken", 1, kMark, -kMark, kMark, false, 0},
      {"on: NaN C is used", 1, kNaN, 3, kNaN, true, kNaN},
  };
  for (const SecondFactorRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const PairProduct p(3, 1);
    rh::setParFetchSwitches({row.alternativeSwitch});
    p.C.set(2, 1, row.C);
    p.B.set(2, 1, row.B);
    for (const auto& [i, j] : {std::pair<Index, Index>{1, 2}, {1, 3}, {2, 3}}) {
      p.gmshxl(i, j, 1, 0.5, 0.5);
    }
    p.run();

    EXPECT_TRUE(same(p.record(4, 2, 1), row.recordCell4)) << p.record(4, 2, 1);
    const double A1 = p.A(1, 1), B1 = p.B(1, 1), A2 = p.A(2, 1), A3 = p.A(3, 1), B3 = p.B(3, 1);
    EXPECT_EQ(p.M(1, 1, 1, 1), diagonal(A1, B1));
    EXPECT_EQ(p.M(1, 1, 3, 1), pairProduct(A1, B1, A3, B3, 0.5));
    if (row.usable) {
      const double B2 = row.secondFactor;
      EXPECT_TRUE(same(p.M(1, 2, 2, 1), diagonal(A2, B2)));
      EXPECT_TRUE(same(p.M(1, 1, 2, 1), pairProduct(A1, B1, A2, B2, 0.5)));
      EXPECT_TRUE(same(p.M(1, 2, 1, 1), p.M(1, 1, 2, 1)));
      EXPECT_TRUE(same(p.M(1, 2, 3, 1), pairProduct(A2, B2, A3, B3, 0.5)));
      EXPECT_TRUE(same(p.M(1, 3, 2, 1), p.M(1, 2, 3, 1)));
    } else {
      for (const auto& [i, j] : {std::pair<Index, Index>{2, 2}, {1, 2}, {2, 1}, {2, 3}, {3, 2}}) {
        EXPECT_EQ(p.M.raw(1, i, j, 1), kCanary) << "M(" << i << ", " << j << ")";
      }
    }
  }
}

// Component 2's first factor and fill values; components 1 and 3 as given, k = 0.5 throughout.
struct FillRow {
  const char* what;
  double A, X, Y;
  double expectedA;
  bool usable;
};

TEST_F(PairProductTest, FirstFactorFillAndUsability) {
  // The constant is the one below 894.45, and the test can tell them apart.
  ASSERT_NE(filled(1, 1), (894.45 / 1 + 5.7) * 1);
  const FillRow rows[] = {
      {"filled", kMark, 1, 1, filled(1, 1), true},
      {"filled from other values", kMark, 2.5, 0.7, filled(2.5, 0.7), true},
      {"X = -MARK is given", kMark, -kMark, 2, filled(-kMark, 2), true},
      {"X missing", kMark, kMark, 1, kMark, false},
      {"Y missing", kMark, 1, kMark, kMark, false},
      {"A = -MARK is given, not filled", -kMark, 1, 1, -kMark, true},
      {"a given A is kept", 2, 1, 1, 2, true},
      {"NaN A is given", kNaN, 1, 1, kNaN, true},
  };
  for (const FillRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const PairProduct p(3, 1);
    p.A.set(2, 1, row.A);
    p.X.setReal(2, row.X);
    p.Y.set(2, 1, row.Y);
    for (const auto& [i, j] : {std::pair<Index, Index>{1, 2}, {1, 3}, {2, 3}}) {
      p.gmshxl(i, j, 1, 0.5, 0.5);
    }
    p.run();
    EXPECT_TRUE(same(p.A(2, 1), row.expectedA)) << p.A(2, 1);
    EXPECT_EQ(p.A(1, 1), 1.5);  // X and Y of components 1 and 3 are missing: no fill
    if (row.usable) {
      EXPECT_TRUE(same(p.M(1, 2, 2, 1), diagonal(row.expectedA, p.B(2, 1))));
      EXPECT_TRUE(
          same(p.M(1, 1, 2, 1), pairProduct(p.A(1, 1), p.B(1, 1), row.expectedA, p.B(2, 1), 0.5)));
    } else {
      EXPECT_EQ(p.M.raw(1, 2, 2, 1), kCanary);
      EXPECT_EQ(p.M.raw(1, 1, 2, 1), kCanary);
      EXPECT_EQ(p.M.raw(1, 3, 2, 1), kCanary);
    }
  }
}

TEST_F(PairProductTest, FillDivisorIsSharedByTheDataSets) {
  const PairProduct p(2, 2);
  p.X.setReal(1, 3);
  for (Index s = 1; s <= 2; ++s) p.A.set(1, s, kMark);
  p.Y.set(1, 1, 0.5);
  p.Y.set(1, 2, 1.1);
  p.run();
  EXPECT_EQ(p.A(1, 1), filled(3, 0.5));
  EXPECT_EQ(p.A(1, 2), filled(3, 1.1));
  EXPECT_EQ(p.A(2, 1), 2.0);  // X(2) is missing
}

// Sides K(1, 2) and K(2, 1) of the only pair of two components.
struct SidesRow {
  double kij, kji;
  double k;
  bool warns;
};

TEST_F(PairProductTest, PairValueFromTheTwoSides) {
  const SidesRow rows[] = {
      {0.2, 0.2, 0.2, false},     {0, 0.5, 0.5, false},   {-0.0, 0.5, 0.5, false},
      {0.5, 0, 0.5, false},       {0.2, 0.3, 0.2, true},  {kNaN, 0.3, kNaN, true},
      {kNaN, 0, kNaN, false},     {0.3, kNaN, 0.3, true}, {0, kNaN, kNaN, false},
      {kNaN, kNaN, kNaN, true},   {0, 0, 0, false},       {0, -0.0, -0.0, false},
      {-0.25, 0.25, -0.25, true},
  };
  for (const SidesRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "K(1,2)=" << row.kij << " K(2,1)=" << row.kji);
    rh::reset();
    const PairProduct p(2, 1);
    p.gmshxl(1, 2, 1, row.kij, row.kji);
    p.run();
    const double A1 = p.A(1, 1), B1 = p.B(1, 1), A2 = p.A(2, 1), B2 = p.B(2, 1);
    EXPECT_TRUE(same(p.M(1, 1, 2, 1), pairProduct(A1, B1, A2, B2, row.k))) << p.M(1, 1, 2, 1);
    EXPECT_TRUE(same(p.M(1, 2, 1, 1), p.M(1, 1, 2, 1)));
    EXPECT_EQ(p.M(1, 2, 2, 1), diagonal(A2, B2));
    // A NaN k counts as non-zero; without a non-zero k M(1, 1) is +0.
    const double m11 = row.k != 0 ? diagonal(A1, B1) : 0.0;
    EXPECT_EQ(bits(p.M(1, 1, 1, 1)), bits(m11));
    EXPECT_EQ(rh::gateCalls().size(), row.warns ? 1u : 0u);
    EXPECT_EQ(bits(p.K(1, 1, 2, 1)), bits(row.kij));
    EXPECT_EQ(bits(p.K(1, 2, 1, 1)), bits(row.kji));
  }
}

TEST_F(PairProductTest, UnsymmetricWarningTextAndGateValues) {
  const PairProduct p(2, 1);
  rh::setComponents({{"ETHANOL", "C2H6O"}, {"WATER", "H2O"}});
  rh::setControl(11, 4);
  rh::setControl(8, 6);
  p.gmshxl(1, 2, 1, 0.2, 0.3);
  p.run();

  ASSERT_EQ(rh::gateCalls().size(), 1u);
  expectGateCall(rh::gateCalls()[0], "GM02            ", {2, 1, 4, 6, 0, 1, 2});
  ASSERT_EQ(rh::prints().size(), 1u);
  EXPECT_EQ(rh::prints()[0].records, 2);
  // 0.2 in G10.3: F6.3 and four blanks.
  EXPECT_EQ(rh::prints()[0].issued,
            unsymmetricPairRecords("GMSHXL BINARY PARAMETERS FOR COMPONENTS ", "ETHANOL ",
                                   "WATER   ", "  1", " 0.200    "));
  EXPECT_EQ(p.K(1, 1, 2, 1), 0.2);
  EXPECT_EQ(p.K(1, 2, 1, 1), 0.3);
  const double v = pairProduct(p.A(1, 1), p.B(1, 1), p.A(2, 1), p.B(2, 1), 0.2);
  EXPECT_EQ(p.M(1, 1, 2, 1), v);
  EXPECT_EQ(p.M(1, 2, 1, 1), v);

  // Suppressed: the gate is not asked, the matrix is the same.
  const std::vector<std::int64_t> matrix = p.M.block.cells();
  rh::clearLogs();
  p.M.block.fillInteger(kCanary);
  rh::setControl(30, 100);
  p.run();
  EXPECT_TRUE(rh::gateCalls().empty());
  EXPECT_EQ(rh::parFetchCalls().size(), 1u);
  EXPECT_EQ(p.M.block.cells(), matrix);
}

TEST_F(PairProductTest, EachDataSetIsFetchedBeforeItsWork) {
  const PairProduct p(2, 3);
  rh::setParFetchSwitches({1, 0, 5});
  for (Index s = 1; s <= 3; ++s) {
    p.C.set(1, s, 9);
    p.gmshxl(1, 2, s, 0.1, 0.4);
  }
  p.run();

  ASSERT_EQ(rh::parFetchCalls().size(), 3u);
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(testing::Message() << "call " << c + 1);
    const rh::ParFetchCall& call = rh::parFetchCalls()[c];
    EXPECT_EQ(call.datasetCell, static_cast<std::int64_t>(c + 1));
    EXPECT_EQ(call.name, "GMXS    H       ");
    // The host leaves -1 in the control cells: they are set again before every call.
    EXPECT_EQ(std::vector<std::int64_t>({call.ctl1, call.ctl2, call.ctl3, call.one, call.ctl4}),
              std::vector<std::int64_t>({1, 0, 0, 1, 0}));
    EXPECT_EQ(call.datasetCellAddress, rh::parFetchCalls()[0].datasetCellAddress);
    EXPECT_EQ(call.resultBlockAddress, rh::parFetchCalls()[0].resultBlockAddress);
  }
  // The result block is not cleared: each call finds the switch the previous one left.
  EXPECT_EQ(rh::parFetchCalls()[1].resultBlock[2], 1);
  EXPECT_EQ(rh::parFetchCalls()[2].resultBlock[2], 0);

  std::vector<std::string> services;
  for (const auto& call : rh::serviceCalls()) services.push_back(call.service);
  const std::vector<std::string> perDataSet = {"HOST_PARFETCH", "HOST_MSGCHECK", "HOST_MSGPRINT"};
  std::vector<std::string> expected;
  for (int s = 0; s < 3; ++s) expected.insert(expected.end(), perDataSet.begin(), perDataSet.end());
  EXPECT_EQ(services, expected);

  // Each data set's own switch decides its second factor.
  const double secondFactor[] = {0, 9, p.B(1, 2), 9};
  for (Index s = 1; s <= 3; ++s) {
    EXPECT_EQ(p.M(1, 1, 1, s), diagonal(p.A(1, s), secondFactor[s])) << "data set " << s;
    EXPECT_EQ(p.record(4, 1, s), 9.0);
    EXPECT_EQ(rh::prints()[static_cast<std::size_t>(s - 1)].issued[1],
              notSymmetricRecord("  " + std::to_string(s), " 0.100    "));
  }
}

TEST_F(PairProductTest, DataSetsRunByTheirOwnCountWhateverTheHostLeavesInTheCell) {
  // Advancing from a cell the host set to 7 would end after data set 1.
  const PairProduct p(2, 3);
  rh::setParFetchDatasetOverride(7);
  for (Index s = 1; s <= 3; ++s) p.gmshxl(1, 2, s, 0.1, 0.4);
  p.run();
  ASSERT_EQ(rh::parFetchCalls().size(), 3u);
  ASSERT_EQ(rh::prints().size(), 3u);
  for (Index s = 1; s <= 3; ++s) {
    const auto c = static_cast<std::size_t>(s - 1);
    EXPECT_EQ(rh::parFetchCalls()[c].datasetCell, s);
    EXPECT_EQ(rh::prints()[c].issued[1],
              notSymmetricRecord("  " + std::to_string(s), " 0.100    "));
    EXPECT_EQ(p.M(1, 2, 2, s), diagonal(p.A(2, s), p.B(2, s)));
  }
}

TEST_F(PairProductTest, LaterDataSetsRecordTheComponentsOwnFormula) {
  // The host keeps one formula per component; a later data set must not read past them.
  const PairProduct p(2, 3);
  const Block formulas = rh::placeComponentData(1, 6);
  for (Index e = 1; e <= 6; ++e) formulas.setInteger(e, 100 + e);
  p.run();
  for (Index s = 1; s <= 3; ++s)
    for (Index i = 1; i <= 2; ++i)
      for (Index c = 1; c <= 3; ++c) {
        EXPECT_EQ(p.record(c, i, s), static_cast<double>(100 + 3 * (i - 1) + c))
            << "cell " << c << " of component " << i << " in data set " << s;
      }
}

TEST_F(PairProductTest, AllPairValuesZero) {
  {
    const PairProduct p(3, 1);
    p.run();
    const auto A = [&](Index i) { return p.A(i, 1); };
    const auto B = [&](Index i) { return p.B(i, 1); };
    EXPECT_EQ(bits(p.M(1, 1, 1, 1)), bits(0.0));
    EXPECT_EQ(p.M(1, 2, 2, 1), diagonal(A(2), B(2)));
    EXPECT_EQ(p.M(1, 3, 3, 1), diagonal(A(3), B(3)));
    EXPECT_EQ(p.M(1, 1, 2, 1), pairProduct(A(1), B(1), A(2), B(2), 0));
    EXPECT_EQ(p.M(1, 3, 1, 1), pairProduct(A(1), B(1), A(3), B(3), 0));
    EXPECT_EQ(p.M(1, 2, 3, 1), pairProduct(A(2), B(2), A(3), B(3), 0));
  }
  rh::reset();
  {
    // Component 1 not usable: its diagonal cell still takes the zero of the data set.
    const PairProduct p(2, 1);
    p.B.set(1, 1, kMark);
    p.run();
    EXPECT_EQ(bits(p.M(1, 1, 1, 1)), bits(0.0));
    EXPECT_EQ(p.M.raw(1, 1, 2, 1), kCanary);
    EXPECT_EQ(p.M(1, 2, 2, 1), diagonal(p.A(2, 1), p.B(2, 1)));
  }
}

TEST_F(PairProductTest, OneComponent) {
  const PairProduct p(1, 1);
  p.A.set(1, 1, kMark);
  p.X.setReal(1, 2.5);
  p.Y.set(1, 1, 0.7);
  p.C.set(1, 1, 4);
  p.run();
  EXPECT_EQ(p.A(1, 1), filled(2.5, 0.7));
  EXPECT_EQ(p.record(4, 1, 1), 4.0);
  EXPECT_EQ(bits(p.M(1, 1, 1, 1)), bits(0.0));  // no pair: the diagonal value is replaced
}

TEST_F(PairProductTest, NoComponentsWriteNothing) {
  // With n = 0 there is no M(1, 1); a host cell where it would be keeps its value.
  rh::setMarker(kMark);
  rh::setComponentCount(0);
  std::vector<Block> arrays;
  for (Index slot : {211, 51, 710, 452, 416, 212, 209, 819}) {
    arrays.push_back(rh::place(slot, 1));
    arrays.back().fillInteger(kCanary);
  }
  const std::int64_t nset = 2;
  VORAX_GM02(&nset);
  EXPECT_EQ(rh::parFetchCalls().size(), 2u);
  for (const Block& b : arrays) EXPECT_EQ(b.integer(1), kCanary);
}

TEST_F(PairProductTest, NothingHappensWithoutDataSets) {
  for (std::int64_t nset : {0, -1}) {
    rh::reset();
    PairProduct p(2, 1);
    p.A.set(1, 1, kMark);
    p.X.setReal(1, 1);
    p.Y.set(1, 1, 1);
    p.nset = nset;
    p.run();
    EXPECT_TRUE(rh::serviceCalls().empty());
    EXPECT_EQ(p.A(1, 1), kMark);
    EXPECT_EQ(p.M.raw(1, 1, 1, 1), kCanary);
    EXPECT_EQ(p.recordRaw(1, 1, 1), kCanary);
  }
}

// A problem touching every path, run under each placement: under guard pages a stray access
// crashes the test.
class PairProductPlacedTest : public PlacedHostTest {};

TEST_P(PairProductPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(
      GetParam(), kGateAnswersZeroOneTwo, {0}, [](const GateAnswer& gate, std::int64_t) {
        rh::setParFetchSwitches({1, 0});
        const PairProduct p(4, 2);
        // Data set 1, switch on: component 3 unusable (C and B missing), component 2 filled and
        // taking B for its missing C, component 4 using its C.
        p.B.set(3, 1, kMark);
        p.A.set(2, 1, kMark);
        p.X.setReal(2, 2.5);
        p.Y.set(2, 1, 0.7);
        p.C.set(4, 1, 6);
        p.gmshxl(1, 2, 1, 0.2, 0.3);
        p.gmshxl(1, 3, 1, 0.2, 0.3);  // unusable partner: no warning
        p.gmshxl(2, 4, 1, 0, 0.5);
        p.gmshxl(3, 4, 1, 0.1, 0.7);
        // Data set 2, switch off: component 3 unusable (A missing, Y missing), pairs unsymmetric.
        p.A.set(3, 2, kMark);
        p.gmshxl(1, 4, 2, 0.4, -0.4);
        p.gmshxl(3, 1, 2, 0.4, -0.4);  // first side K(1, 3) = -0.4, but 3 is unusable
        const std::vector<std::int64_t> gmshxl = p.K.block.cells();
        p.run();

        EXPECT_EQ(rh::gateCalls().size(), 2u);
        EXPECT_EQ(rh::prints().size(), gate.answer == 0 ? 0u : 2u);
        EXPECT_EQ(p.K.block.cells(), gmshxl);
        for (Index s = 1; s <= 2; ++s)
          for (Index other = 1; other <= 4; ++other) {
            EXPECT_EQ(p.M.raw(1, 3, other, s), kCanary) << "M(3, " << other << ") data set " << s;
            EXPECT_EQ(p.M.raw(1, other, 3, s), kCanary) << "M(" << other << ", 3) data set " << s;
          }
        EXPECT_EQ(p.A(2, 1), filled(2.5, 0.7));
        EXPECT_EQ(p.record(4, 2, 1), p.B(2, 1));
        EXPECT_EQ(p.M(1, 2, 4, 1), pairProduct(p.A(2, 1), p.B(2, 1), p.A(4, 1), 6, 0.5));
        EXPECT_EQ(p.M(1, 4, 1, 2), pairProduct(p.A(1, 2), p.B(1, 2), p.A(4, 2), p.B(4, 2), 0.4));

        std::vector<std::int64_t> cells = p.M.block.cells();
        for (std::int64_t c : p.R.cells()) cells.push_back(c);
        for (std::int64_t c : p.A.block.cells()) cells.push_back(c);
        return cells;
      });
}

INSTANTIATE_TEST_SUITE_P(Placements, PairProductPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
