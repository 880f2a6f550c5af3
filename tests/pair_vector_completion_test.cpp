// Ten-value pair vector completion: one-sided values carried over with the sign rule.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/host.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kSignBit = std::uint64_t{1} << 63;

// Values 3, 4, 7 and 8 change sign from one direction of a pair to the other.
constexpr double kSign[11] = {0, +1, +1, -1, -1, +1, +1, -1, -1, +1, +1};

// The ten-value pair parameter of n components and nset data sets, every diagonal pair vector
// holding the canary.
struct PairVectors {
  PairBlock G;
  Index nset;
  PairVectors(Index n, Index datasets) : G(203, 10, n, datasets), nset(datasets) {
    rh::setComponentCount(n);
    for (Index s = 1; s <= datasets; ++s)
      for (Index i = 1; i <= n; ++i)
        for (Index m = 1; m <= 10; ++m) G.block.setInteger(G.element(m, i, i, s), kCanary);
  }
  void setRaw(Index m, Index i, Index j, Index s, std::int64_t v) const {
    G.block.setInteger(G.element(m, i, j, s), v);
  }
  void run() const { VORAX_GM20I(&nset); }
  void expectDiagonalsUntouched() const {
    for (Index s = 1; s <= nset; ++s)
      for (Index i = 1; i <= G.n; ++i)
        for (Index m = 1; m <= 10; ++m)
          EXPECT_EQ(G.raw(m, i, i, s), kCanary) << "diagonal " << i << " value " << m;
  }
};

using PairVectorCompletionTest = HostTest;

TEST_F(PairVectorCompletionTest, OneSidedValueGoesToTheZeroSideWithItsSign) {
  // Every value of the pair vector, first with only the second side given, then only the first.
  for (Index m = 1; m <= 10; ++m) {
    SCOPED_TRACE(testing::Message() << "value " << m);
    rh::reset();
    const PairVectors p(2, 1);
    p.G.set(m, 2, 1, 1, 2.5);
    p.run();
    EXPECT_EQ(p.G(m, 1, 2, 1), kSign[m] * 2.5);
    EXPECT_EQ(p.G(m, 2, 1, 1), 2.5);

    rh::reset();
    const PairVectors q(2, 1);
    q.G.set(m, 1, 2, 1, 1.5);
    q.G.set(m, 2, 1, 1, -0.0);  // -0.0 is zero
    q.run();
    EXPECT_EQ(q.G(m, 1, 2, 1), 1.5);
    EXPECT_EQ(bits(q.G(m, 2, 1, 1)), bits(kSign[m] * 1.5));
  }
}

struct SideRow {
  const char* what;
  Index m;
  double a, b;            // G(m, 1, 2) and G(m, 2, 1) before
  double afterA, afterB;  // and after
};

TEST_F(PairVectorCompletionTest, ValuesGivenOnBothSidesOrNeitherStay) {
  const SideRow rows[] = {
      {"both given, disagreeing", 2, 1, 3, 1, 3},
      {"both given, antisymmetric value", 3, 1, 3, 1, 3},
      {"both zero", 3, 0, 0, 0, 0},
      {"-0.0 on the first side is zero", 1, -0.0, 2.5, 2.5, 2.5},
      {"-0.0 against 0 stays as it is", 4, -0.0, 0, -0.0, 0},
      {"infinity carried with its sign flipped", 7, 0, -kInf, kInf, -kInf},
  };
  for (const SideRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const PairVectors p(2, 1);
    p.G.set(row.m, 1, 2, 1, row.a);
    p.G.set(row.m, 2, 1, 1, row.b);
    p.run();
    EXPECT_EQ(bits(p.G(row.m, 1, 2, 1)), bits(row.afterA));
    EXPECT_EQ(bits(p.G(row.m, 2, 1, 1)), bits(row.afterB));
  }
}

struct NaNRow {
  const char* what;
  Index m;
  std::uint64_t given;     // the one-sided value's bit pattern
  std::uint64_t received;  // what the zero side receives
};

TEST_F(PairVectorCompletionTest, NaNIsCarriedWithItsPayloadAndOnlyTheSignBitFlipped) {
  const std::uint64_t quiet = 0x7ff8000000001234;
  const auto signalling = static_cast<std::uint64_t>(kCanary);
  const NaNRow rows[] = {
      {"quiet NaN, value 4", 4, quiet, quiet | kSignBit},
      {"quiet NaN, value 1", 1, quiet, quiet},
      {"negative quiet NaN, value 8", 8, quiet | kSignBit, quiet},
      {"signalling NaN, value 2", 2, signalling, signalling},
      {"signalling NaN, value 3", 3, signalling, signalling | kSignBit},
  };
  for (const NaNRow& row : rows) {
    SCOPED_TRACE(row.what);
    for (bool onFirstSide : {false, true}) {
      rh::reset();
      const PairVectors p(2, 1);
      const Index from = onFirstSide ? 1 : 2;
      const Index to = onFirstSide ? 2 : 1;
      p.setRaw(row.m, from, to, 1, static_cast<std::int64_t>(row.given));
      p.run();
      EXPECT_EQ(static_cast<std::uint64_t>(p.G.raw(row.m, to, from, 1)), row.received);
      EXPECT_EQ(static_cast<std::uint64_t>(p.G.raw(row.m, from, to, 1)), row.given);
    }
  }
}

TEST_F(PairVectorCompletionTest, EveryPairOfThreeComponentsAndNoDiagonal) {
  const PairVectors p(3, 1);
  p.G.set(3, 1, 2, 1, 1);  // first side given
  p.G.set(3, 3, 1, 1, 2);  // second side of (1, 3) given
  p.G.set(9, 3, 2, 1, 4);  // second side of (2, 3) given
  p.G.set(9, 2, 3, 1, 0);
  p.run();
  EXPECT_EQ(p.G(3, 2, 1, 1), -1.0);
  EXPECT_EQ(p.G(3, 1, 3, 1), -2.0);
  EXPECT_EQ(p.G(9, 2, 3, 1), 4.0);
  EXPECT_EQ(p.G(3, 2, 3, 1), 0.0);  // neither side of (2, 3) given for value 3
  p.expectDiagonalsUntouched();
}

TEST_F(PairVectorCompletionTest, EachDataSetFromItsOwnValues) {
  // Value m of pair (i, j) of data set s is element 10 ((s - 1) n^2 + (j - 1) n + i - 1) + m.
  const PairVectors p(2, 2);
  p.G.block.setReal(10 * (0 + 1 * 2 + 0) + 3, 5);  // G(3, 1, 2), data set 1
  p.G.block.setReal(10 * (4 + 0 * 2 + 1) + 3, 7);  // G(3, 2, 1), data set 2
  p.run();
  EXPECT_EQ(p.G.block.real(10 * (0 + 0 * 2 + 1) + 3), -5.0);  // G(3, 2, 1), data set 1
  EXPECT_EQ(p.G.block.real(10 * (4 + 1 * 2 + 0) + 3), -7.0);  // G(3, 1, 2), data set 2
  p.expectDiagonalsUntouched();
}

TEST_F(PairVectorCompletionTest, NothingWithoutPairsOrDataSets) {
  for (Index nset : {0, -1}) {
    SCOPED_TRACE(testing::Message() << "nset " << nset);
    rh::reset();
    PairVectors p(2, 1);
    p.G.set(1, 2, 1, 1, 2.5);
    p.nset = nset;
    p.run();
    EXPECT_EQ(bits(p.G(1, 1, 2, 1)), bits(0.0));
  }
  // One or no component: the array has no pair to read; under guard pages an empty array
  // crashes the test if the routine reaches for a cell.
  for (Index n : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "n " << n);
    rh::reset(rh::Mode::Guarded);
    rh::place(203, 0);
    rh::setComponentCount(n);
    const Index nset = 2;
    VORAX_GM20I(&nset);
  }
}

// Corner pairs of the first and the last data set, run under each placement: under guard pages
// a stray access crashes the test.
class PairVectorCompletionPlacedTest : public PlacedHostTest {};

TEST_P(PairVectorCompletionPlacedTest, CornersCompletedOnceAndForAll) {
  const PairVectors p(3, 2);
  p.G.set(1, 2, 1, 1, 1.25);   // element 11, near the start of the array
  p.G.set(10, 2, 3, 2, -3.5);  // near the end
  p.G.set(8, 3, 2, 2, 6);
  p.run();
  EXPECT_EQ(p.G(1, 1, 2, 1), 1.25);
  EXPECT_EQ(p.G(10, 3, 2, 2), -3.5);
  EXPECT_EQ(p.G(8, 2, 3, 2), -6.0);
  p.expectDiagonalsUntouched();
  // Every pair is now given on both sides or on neither, so a second call changes nothing.
  const std::vector<std::int64_t> first = p.G.block.cells();
  p.run();
  EXPECT_EQ(p.G.block.cells(), first);
}

INSTANTIATE_TEST_SUITE_P(Placements, PairVectorCompletionPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
