// Arrays laid over one another. A host may point two slots of one routine at the same cells; the
// routine then reads, at each step, what an earlier step has stored there, or a value it read
// before. Which it does is stated per routine in the host reference ("Arrays laid over one
// another"); each test here lays out one case that tells the two readings apart, with the
// results of both worked out by hand, and holds the one the reference states.
//
// Every array is pointed into HOST_WORK at cells of the test's choosing, far from where the
// reference host places its own arrays (identifiers), one data set, one or two components.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <tuple>

#include "support/host.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kMarker = 1.0e35;

// Cell c (from 1) of HOST_WORK, read and written as a real.
double cell(Index c) {
  double x;
  std::memcpy(&x, &HOST_WORK[c - 1], sizeof x);
  return x;
}
void setCell(Index c, double x) { std::memcpy(&HOST_WORK[c - 1], &x, sizeof x); }

// Points `slot` at the array whose element 1 is cell `first`.
void lay(Index slot, Index first) { rh::pointSlotIntoWork(slot, first); }

// Every slot of the list gets sixteen cells of its own, from cell `first` on; a test then lays
// the arrays it overlaps over one another.
void layApart(std::initializer_list<Index> slots, Index first) {
  for (Index slot : slots) {
    lay(slot, first);
    first += 16;
  }
}

// Where element k of the array of `slot` lies in HOST_WORK.
Index at(Index slot, Index k) { return HOST_PLOC[slot - 1] + k; }

class OverlappingArraysTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rh::setMarker(kMarker);
  }
};

// ---- VORAX_GM03I ----------------------------------------------------------------------------
// A pair's a, b, c, d and e are read once, before its order is stored, and both checks use
// those; Tl and Tu are read after the order is stored. With b = 2800 alone, ln A = 2800 / T is
// 10.25 at 273.15 K (a warning) and 9.66 at 290 K, 9.03 at 310 K (none).

constexpr Index kWilson = VORAX_GM03I_PARAMETERS_SLOT;
constexpr Index kWilsonOrders = VORAX_GM03I_ORDERS_SLOT;
constexpr Index kWilsonFlags = VORAX_GM03I_FLAGS_SLOT;
// Value v of pair (i, j) of two components, data set 1.
Index wilsonCell(Index v, Index i, Index j) { return at(kWilson, pairElement(7, 2, v, i, j, 1)); }

void runWilsonPair(double tl, double tu) {
  rh::setComponentCount(2);
  components(2);
  setCell(wilsonCell(2, 1, 2), 2800);  // b: order 2
  setCell(wilsonCell(5, 1, 2), tl);
  setCell(wilsonCell(6, 1, 2), tu);
  const std::int64_t nset = 1;
  VORAX_GM03I(&nset);
}

TEST_F(OverlappingArraysTest, WilsonChecksUseTheCoefficientsReadBeforeTheOrderIsStored) {
  layApart({kWilson, kWilsonOrders, kWilsonFlags}, 40001);
  // The order of pair (1, 2), element 3 of the orders, on its own b, element 2 + 7 * 2 = 16.
  lay(kWilsonOrders, at(kWilson, 16 - 3 + 1));
  ASSERT_EQ(at(kWilsonOrders, 3), wilsonCell(2, 1, 2));
  runWilsonPair(0, 300);                    // lower check at 273.15 K, upper at 310 K
  EXPECT_EQ(cell(wilsonCell(2, 1, 2)), 2);  // the order stored over b
  // With b read again after the store, ln A would be 2 / 273.15: no warning.
  ASSERT_EQ(rh::gateCalls().size(), 1u);
  EXPECT_EQ(rh::gateCalls()[0].messageNumber, 1);
}

TEST_F(OverlappingArraysTest, WilsonChecksReadTheRangeAfterTheOrderIsStored) {
  layApart({kWilson, kWilsonOrders, kWilsonFlags}, 40001);
  // The order of pair (1, 2) on its own Tl, element 5 + 7 * 2 = 19.
  lay(kWilsonOrders, at(kWilson, 19 - 3 + 1));
  ASSERT_EQ(at(kWilsonOrders, 3), wilsonCell(5, 1, 2));
  // Tl = 300 read before the store would put the lower check at 290 K: no warning. Read after
  // it, Tl is the order 2, the check temperature -8 falls back to 273.15 K: a warning.
  runWilsonPair(300, 300);
  ASSERT_EQ(rh::gateCalls().size(), 1u);
  EXPECT_EQ(rh::gateCalls()[0].messageNumber, 1);
}

// ---- VORAX_GM07 -----------------------------------------------------------------------------

constexpr Index kR = VORAX_GM07_VOLUME_SLOT;
constexpr Index kQ = VORAX_GM07_SURFACE_SLOT;
constexpr Index kQPrime = VORAX_GM07_INTERACTION_SURFACE_SLOT;
constexpr Index kL = VORAX_GM07_L_SLOT;
constexpr Index kConstant = VORAX_GM07_CONSTANT_SLOT;

void layUniquacApart() {
  layApart({kR, kQ, kQPrime, kL, kConstant, VORAX_GM07_PARAMETERS_SLOT, VORAX_GM07_ORDERS_SLOT,
            VORAX_GM07_FLAGS_SLOT},
           40001);
  rh::setComponentCount(1);
  components(1);
}

void runUniquac() {
  const std::int64_t nset = 1;
  VORAX_GM07(&nset);
}

// l laid on q': the constant takes q' as completed before l is stored over it, not the l the
// cell holds afterwards. Each row: what lies on the q' cell, the values, and l and the constant
// from l = (1 - r) + (r - q) 5 and ((l + q') + ln r) + 5 q (ln q - ln r).
struct QPrimeUnderL {
  const char* layout;
  bool rAndQOnQPrime;  // r and q laid on the q' cell too
  double r, q, qPrime;
  double l, constant;
};
const QPrimeUnderL kQPrimeUnderL[] = {
    // r = q = 1: l = 0, and the constant is q' itself.
    {"l on q'", false, 1, 1, 60.0167, 0, 60.0167},
    // q' missing: it becomes q = 3 first, and that 3 is the constant's q'.
    {"l on a missing q'", false, 2, 3, kMarker, (1 - 2.0) + (2 - 3.0) * 5,
     (((1 - 2.0) + (2 - 3.0) * 5 + 3) + std::log(2.0)) + 15 * (std::log(3.0) - std::log(2.0))},
    // r, q, q' and l on one cell holding 2: r and q are read once and kept, l = -1 is stored
    // over all four, and the constant has q' = 2.
    {"r, q, l on q'", true, 2, 2, 2, -1, ((-1 + 2.0) + std::log(2.0)) + 10 * 0.0},
};

TEST_F(OverlappingArraysTest, UniquacConstantKeepsQPrimeCompletedBeforeL) {
  for (const QPrimeUnderL& row : kQPrimeUnderL) {
    SCOPED_TRACE(row.layout);
    layUniquacApart();
    const Index qPrime = at(kQPrime, 1);
    lay(kL, qPrime);
    if (row.rAndQOnQPrime) {
      lay(kR, qPrime);
      lay(kQ, qPrime);
    } else {
      setCell(at(kR, 1), row.r);
      setCell(at(kQ, 1), row.q);
    }
    setCell(qPrime, row.qPrime);
    runUniquac();
    EXPECT_EQ(cell(qPrime), row.l);
    EXPECT_EQ(cell(at(kConstant, 1)), row.constant);
  }
}

// q' missing, laid on r: q' takes q = 3 first, then r is read, and reads 3. l = (1 - 3) + 0 and
// the constant ((-2 + 3) + ln 3) + 15 * 0. Read before the completion, r would be the marker and
// nothing would be written.
TEST_F(OverlappingArraysTest, UniquacReadsRAfterCompletingQPrime) {
  layUniquacApart();
  lay(kQPrime, at(kR, 1));
  setCell(at(kR, 1), kMarker);  // r, and q' missing
  setCell(at(kQ, 1), 3);
  runUniquac();
  EXPECT_EQ(cell(at(kR, 1)), 3);
  EXPECT_EQ(cell(at(kL, 1)), -2);
  EXPECT_EQ(cell(at(kConstant, 1)), (1 + std::log(3.0)) + 15 * (std::log(3.0) - std::log(3.0)));
}

// ---- VORAX_GM02 -----------------------------------------------------------------------------
// Three components, the switch off (B' = B), B = 1, first factors A = 2, 3, 5, GMSHXL zero but
// K(1, 2) = 0.5. The matrix is laid one cell into the first factors: M(1, 1) lies on A(2) and
// M(2, 1) on A(3). In the definition's order each pair reads A after the stores of the pairs
// before it:
//   row 1: U(1) = 2, M(1, 1) = 4 (so A(2) = 4); pair (1, 2): ((4 x 2) x 1) x 0.5 = 4, stored in
//          M(1, 2) and M(2, 1) (so A(3) = 4); pair (1, 3): ((4 x 2) x 1) x 1 = 8;
//   row 2: U(2) = 4, M(2, 2) = 16; pair (2, 3): ((4 x 4) x 1) x 1 = 16; row 3: M(3, 3) = 16.
// Read before the stores of pair (1, 2), A(3) would still be 5 and M(1, 3) would be 10.
TEST_F(OverlappingArraysTest, PairProductReadsTheFactorsAfterThePairsBefore) {
  constexpr Index kA = VORAX_GM02_FIRST_FACTOR_SLOT, kB = VORAX_GM02_SECOND_FACTOR_SLOT,
                  kK = VORAX_GM02_GMSHXL_SLOT, kM = VORAX_GM02_MATRIX_SLOT;
  layApart({kA, kB, VORAX_GM02_ALTERNATIVE_FACTOR_SLOT, VORAX_GM02_FILL_MULTIPLIER_SLOT,
            VORAX_GM02_FILL_DIVISOR_SLOT, kK, VORAX_GM02_RECORD_SLOT},
           40001);
  rh::setComponentCount(3);
  components(3);
  lay(kM, at(kA, 2));
  for (Index i = 1; i <= 3; ++i) setCell(at(kB, i), 1);
  setCell(at(kA, 1), 2);
  setCell(at(kA, 2), 3);
  setCell(at(kA, 3), 5);
  for (Index e = 1; e <= 9; ++e) setCell(at(kK, e), 0);
  setCell(at(kK, 4), 0.5);  // K(1, 2): element (2 - 1) 3 + 1
  const std::int64_t nset = 1;
  VORAX_GM02(&nset);
  // M(i, j) is element (j - 1) 3 + i.
  const double expected[9] = {4, 4, 8, 4, 16, 16, 8, 16, 16};
  for (Index e = 1; e <= 9; ++e) {
    EXPECT_EQ(cell(at(kM, e)), expected[e - 1]) << "matrix element " << e;
  }
  EXPECT_EQ(cell(at(kA, 1)), 2);
}

// ---- VORAX_GM23I ----------------------------------------------------------------------------
// Three components, none excluded; value 1 of the source: diagonal 10, 20, 30, pairs (1, 2),
// (1, 3) and (2, 3) given alike on both sides as 2, 3 and 4; values 2 and 3 zero. The working
// array starts five pairs into the source, so working pair (j, k) lies on the source pair five
// places on: (1, 1) on (3, 2), (2, 1) on (1, 3), (3, 1) on (2, 3), (1, 2) on (3, 3). In the
// definition's order each pair reads the source after the stores of the pairs before it:
//   (1, 1): 10, so source (3, 2) = 10;  (1, 2): 2 and 2 give 2, so source (3, 3) and (1, 3) = 2;
//   (1, 3): 2 against 3, a warning, 2;  (2, 2): 20;  (2, 3): 2 against 10, a warning, 2;
//   (3, 3): 2.
// Read before the stores of pair (1, 2), pair (1, 3) would be 3 and 3: no warning, 3.
TEST_F(OverlappingArraysTest, GmwipbReadsTheSourceAfterThePairsBefore) {
  constexpr Index kSource = VORAX_GM23I_SOURCE_SLOT;
  constexpr Index kFirst = 40001;
  lay(kSource, kFirst);
  lay(VORAX_GM23I_WORKING_SLOT, kFirst + 5 * 3);
  lay(VORAX_GM23I_FLAGS_SLOT, kFirst + 100);
  rh::setComponentCount(3);
  components(3);
  for (Index c = 1; c <= 3; ++c) setCell(kFirst + 100 + c - 1, -1);
  for (Index e = 0; e < 27 + 15; ++e) setCell(kFirst + e, 0);
  // Value 1 of pair (j, k) is element 1 + 3 ((j - 1) + 3 (k - 1)), at cell kFirst - 1 + element.
  const auto value1 = [](Index j, Index k) { return kFirst + 3 * ((j - 1) + 3 * (k - 1)); };
  setCell(value1(1, 1), 10);
  setCell(value1(2, 2), 20);
  setCell(value1(3, 3), 30);
  for (auto [j, k, x] : {std::tuple{1, 2, 2.0}, std::tuple{1, 3, 3.0}, std::tuple{2, 3, 4.0}}) {
    setCell(value1(j, k), x);
    setCell(value1(k, j), x);
  }
  const std::int64_t nset = 1;
  VORAX_GM23I(&nset);
  // Working pair p (counted from 0, (j - 1) + 3 (k - 1)) is at the source's pair p + 5.
  const double expected[9] = {10, 2, 2, 2, 20, 2, 2, 2, 2};
  for (Index p = 0; p < 9; ++p) {
    EXPECT_EQ(cell(kFirst + 3 * (p + 5)), expected[p]) << "working pair " << p;
  }
  EXPECT_EQ(rh::gateCalls().size(), 2u);
}

// ---- VORAX_GM11PS ---------------------------------------------------------------------------
// One component, no element list (no chain correction), groups that are not alkyl groups.

struct ChainSlots {
  Index Q = VORAX_GM11PS_GROUP_SURFACE_SLOT, q = VORAX_GM11PS_SURFACE_SLOT,
        R = VORAX_GM11PS_GROUP_VOLUME_SLOT, r = VORAX_GM11PS_VOLUME_SLOT,
        T = VORAX_GM11PS_TOTAL_COUNT_SLOT, X = VORAX_GM11PS_FRACTIONS_SLOT,
        N = VORAX_GM11PS_COUNTS_SLOT, K = VORAX_GM11PS_CONSTANT_SLOT, l = VORAX_GM11PS_L_SLOT;
};
constexpr ChainSlots kChain;

void layChainApart(Index groups) {
  layApart({kChain.Q, kChain.q, kChain.R, kChain.r, kChain.T, kChain.X, kChain.N, kChain.K,
            kChain.l, VORAX_GM11PS_ATOMIC_NUMBERS_SLOT, VORAX_GM11PS_ATOM_COUNTS_SLOT},
           40001);
  rh::setComponentCount(1);
  rh::setGroupCount(groups);
}

// Group k's volume, surface and count.
void setGroup(Index k, double R, double Q, double N) {
  setCell(at(kChain.R, k), R);
  setCell(at(kChain.Q, k), Q);
  setCell(at(kChain.N, k), N);
}

void runChain() {
  const std::int64_t nset = 1;
  VORAX_GM11PS(&nset);
}

double chainL(double r, double q) { return (r - q) * 5 + 1 - r; }
double chainK(double r, double q) { return chainL(r, q) + std::log(r) + 5 * q * std::log(q / r); }

// T laid on the first count: T is set to 0 before the counts are read, so group 1 has count 0
// and adds nothing; group 2 (count 1) adds 1 to T in its cell, which is where the fractions then
// read group 1's count: X = (1, 1). r = 3, q = 1. Read before step 1, count 5 would give
// r = 13.
TEST_F(OverlappingArraysTest, GroupSumsStartFromZeroBeforeTheCountsAreRead) {
  layChainApart(2);
  lay(kChain.T, at(kChain.N, 1));
  setGroup(1, 2, 1, 5);
  setGroup(2, 3, 1, 1);
  runChain();
  EXPECT_EQ(cell(at(kChain.T, 1)), 1);
  EXPECT_EQ(cell(at(kChain.r, 1)), 3);
  EXPECT_EQ(cell(at(kChain.q, 1)), 1);
  EXPECT_EQ(cell(at(kChain.X, 1)), 1);
  EXPECT_EQ(cell(at(kChain.X, 2)), 1);
  EXPECT_EQ(cell(at(kChain.l, 1)), chainL(3, 1));
  EXPECT_EQ(cell(at(kChain.K, 1)), chainK(3, 1));
}

// q laid on group 2's volume. Group 1 (R 2, Q 4, count 1): q = 4, r = 2. Group 2 (Q 1, count
// 1): its Q and R are read together, before q grows, so R is the 4 that q then holds: q = 5,
// r = 2 + 4 = 6. Read after q's addition, R would be 5 and r 7.
TEST_F(OverlappingArraysTest, GroupParametersAreReadTogetherBeforeTheSumsGrow) {
  layChainApart(2);
  lay(kChain.q, at(kChain.R, 2));
  setGroup(1, 2, 4, 1);
  setGroup(2, 99, 1, 1);  // R, overwritten with 0 when q is set to 0
  runChain();
  EXPECT_EQ(cell(at(kChain.q, 1)), 5);
  EXPECT_EQ(cell(at(kChain.r, 1)), 6);
  EXPECT_EQ(cell(at(kChain.T, 1)), 2);
  EXPECT_EQ(cell(at(kChain.l, 1)), chainL(6, 5));
  EXPECT_EQ(cell(at(kChain.K, 1)), chainK(6, 5));
}

// The fractions one cell after the counts: X(1) = 1 / 4 is stored over the count of group 2,
// which is read again for X(2) = 0.25 / 4. Kept from the sums, it would give 3 / 4. T = 4 is read
// once, before the fractions.
TEST_F(OverlappingArraysTest, GroupFractionsReadEachCountAgain) {
  layChainApart(2);
  lay(kChain.X, at(kChain.N, 2));
  setGroup(1, 2, 1, 1);
  setGroup(2, 3, 1, 3);
  runChain();
  EXPECT_EQ(cell(at(kChain.X, 1)), 0.25);
  EXPECT_EQ(cell(at(kChain.X, 2)), 0.0625);
  EXPECT_EQ(cell(at(kChain.T, 1)), 4);
  EXPECT_EQ(cell(at(kChain.r, 1)), 11);
  EXPECT_EQ(cell(at(kChain.q, 1)), 4);
}

// l laid on r: l = (2 - 1) 5 + 1 - 2 = 4 is stored over r, and K is formed from the r and q read
// before, 4 + ln 2 + 5 ln(1 / 2). Read again, r would be 4.
TEST_F(OverlappingArraysTest, GroupConstantUsesTheSumsReadBeforeLIsStored) {
  layChainApart(1);
  lay(kChain.l, at(kChain.r, 1));
  setGroup(1, 2, 1, 1);
  runChain();
  EXPECT_EQ(cell(at(kChain.r, 1)), 4);
  EXPECT_EQ(cell(at(kChain.K, 1)), chainK(2, 1));
}

// ---- VORAX_GM13G and VORAX_GM13L --------------------------------------------------------------

void layExponentApart(std::initializer_list<Index> slots, Index groups) {
  layApart(slots, 40001);
  rh::setComponentCount(1);
  rh::setGroupCount(groups);
}

constexpr std::initializer_list<Index> kExponentGSlots = {
    VORAX_GM13G_GROUP_VOLUME_SLOT,       VORAX_GM13G_GROUP_SURFACE_SLOT, VORAX_GM13G_VOLUME_SLOT,
    VORAX_GM13G_VOLUME_POWER_SLOT,       VORAX_GM13G_SURFACE_SLOT,       VORAX_GM13G_FRACTIONS_SLOT,
    VORAX_GM13G_TOTAL_COUNT_SLOT,        VORAX_GM13G_COUNTS_SLOT,        VORAX_GM13G_LN_VOLUME_SLOT,
    VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT, VORAX_GM13G_LN_SURFACE_SLOT};

void setExponentGroup(double R, double Q, double N) {
  setCell(at(VORAX_GM13G_GROUP_VOLUME_SLOT, 1), R);
  setCell(at(VORAX_GM13G_GROUP_SURFACE_SLOT, 1), Q);
  setCell(at(VORAX_GM13G_COUNTS_SLOT, 1), N);
}

void runExponentG() {
  const std::int64_t nset = 1;
  VORAX_GM13G(&nset);
}

// Q laid on r: r is set to 0 (so is Q), r += 2 * 1 is stored, and only then is Q read, as 2:
// q = 2. Read before r's addition, Q would be 0.
TEST_F(OverlappingArraysTest, ExponentSurfaceIsReadAfterTheVolumeGrows) {
  layExponentApart(kExponentGSlots, 1);
  lay(VORAX_GM13G_GROUP_SURFACE_SLOT, at(VORAX_GM13G_VOLUME_SLOT, 1));
  setExponentGroup(2, 7, 1);
  runExponentG();
  EXPECT_EQ(cell(at(VORAX_GM13G_VOLUME_SLOT, 1)), 2);
  EXPECT_EQ(cell(at(VORAX_GM13G_SURFACE_SLOT, 1)), 2);
  EXPECT_EQ(cell(at(VORAX_GM13G_LN_SURFACE_SLOT, 1)), std::log(2.0));
}

// r = 2 * 4 = 8 with r^0.75 laid on r and ln r laid on q (q = 1 * 4): ln r and 0.75 ln r come
// from the r read before its power is stored over it, ln 8; q is read after ln r is stored over
// it, so ln q = ln(ln 8), not ln 4.
TEST_F(OverlappingArraysTest, ExponentLogarithmsOfTheVolumeReadOnceAndTheSurfaceAfterThem) {
  layExponentApart(kExponentGSlots, 1);
  lay(VORAX_GM13G_VOLUME_POWER_SLOT, at(VORAX_GM13G_VOLUME_SLOT, 1));
  lay(VORAX_GM13G_LN_VOLUME_SLOT, at(VORAX_GM13G_SURFACE_SLOT, 1));
  setExponentGroup(2, 1, 4);
  runExponentG();
  EXPECT_EQ(cell(at(VORAX_GM13G_VOLUME_SLOT, 1)), std::pow(8.0, 0.75));
  EXPECT_EQ(cell(at(VORAX_GM13G_EXPONENT_LN_VOLUME_SLOT, 1)), 0.75 * std::log(8.0));
  EXPECT_EQ(cell(at(VORAX_GM13G_SURFACE_SLOT, 1)), std::log(8.0));
  EXPECT_EQ(cell(at(VORAX_GM13G_LN_SURFACE_SLOT, 1)), std::log(std::log(8.0)));
}

// GM13L with the fractions laid on r: r = 2 * 4 = 8, then X(1) = 4 / 4 = 1 is stored over it,
// and the power is taken of the r read after the fractions: P = 1, ln P = 0. Kept from the sum,
// r would give P = 4.
TEST_F(OverlappingArraysTest, ExponentPowerIsTakenOfTheVolumeReadAfterTheFractions) {
  layExponentApart(
      {VORAX_GM13L_GROUP_VOLUME_SLOT, VORAX_GM13L_VOLUME_POWER_SLOT, VORAX_GM13L_FRACTIONS_SLOT,
       VORAX_GM13L_TOTAL_COUNT_SLOT, VORAX_GM13L_COUNTS_SLOT, VORAX_GM13L_LN_VOLUME_POWER_SLOT},
      1);
  lay(VORAX_GM13L_FRACTIONS_SLOT, at(VORAX_GM13L_VOLUME_POWER_SLOT, 1));
  setCell(at(VORAX_GM13L_GROUP_VOLUME_SLOT, 1), 2);
  setCell(at(VORAX_GM13L_COUNTS_SLOT, 1), 4);
  const std::int64_t nset = 1;
  VORAX_GM13L(&nset);
  EXPECT_EQ(cell(at(VORAX_GM13L_VOLUME_POWER_SLOT, 1)), 1);
  EXPECT_EQ(cell(at(VORAX_GM13L_LN_VOLUME_POWER_SLOT, 1)), 0);
  EXPECT_EQ(cell(at(VORAX_GM13L_TOTAL_COUNT_SLOT, 1)), 4);
}

}  // namespace
}  // namespace vt
