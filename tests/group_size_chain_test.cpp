// Group size set-up with alkyl-chain correction: r, q, total counts, group fractions, l and K,
// with the chain factor applied to the alkyl groups of a saturated chain.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/records.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kMarker = 1.0e35;
constexpr double kInf = std::numeric_limits<double>::infinity();

// The chain-factor coefficients, the correlation's single-precision values widened to double.
constexpr double kRoot = -0.36983001232147217;
constexpr double kRootCube = 0.05536000058054924;
constexpr double kPower075 = 1.0286999940872192;
constexpr double kPower125 = 0.41644999384880066;
constexpr double kLinear = 1.0198999643325806;
static_assert(kRoot == static_cast<double>(-0.36983f));
static_assert(kRootCube == static_cast<double>(0.05536f));
static_assert(kPower075 == static_cast<double>(1.0287f));
static_assert(kPower125 == static_cast<double>(0.41645f));
static_assert(kLinear == static_cast<double>(1.0199f));

// The chain factor of a chain of s carbons, evaluated step by step as the correlation is given.
double chainFactor(double s) {
  const double a = kPower075 * std::pow(s, 0.75);
  const double b = std::pow(s, 1.25) * kPower125;
  const double u = ((a + 1) + b) - kLinear * s;
  const double w = (kRoot - kRootCube * s) * std::sqrt(s);
  const double f = w + u;
  return f > 4 ? 4 : f;
}

// Published UNIFAC group volumes R and surfaces Q; the alkyl groups are the ones corrected.
struct Group {
  double R, Q;
  bool alkyl;
};
constexpr Group kCH3{0.9011, 0.848, true};
constexpr Group kCH2{0.6744, 0.540, true};
constexpr Group kCH{0.4469, 0.228, true};
constexpr Group kC{0.2195, 0.000, true};
constexpr Group kOH{1.0000, 1.200, false};
constexpr Group kH2O{0.9200, 1.400, false};
constexpr Group kCH2eqCH{1.1173, 0.988, false};
constexpr Group kCH2Cl{1.4654, 1.264, false};

struct Atom {
  double Z, A;  // atomic number, number of atoms
};

struct ChainSlots {
  Index Q, q, R, r, T, X, N, K, l;
};
constexpr ChainSlots kSlotsPS{528, 529, 530, 531, 532, 533, 534, 535, 536};
constexpr ChainSlots kSlotsVT{1559, 1560, 1561, 1562, 1563, 1564, 1565, 1566, 1567};

// The arrays of one routine for n components, NG groups and nset data sets, each placed at its
// exact size; every array the routine writes starts out holding the canary.
struct ChainModel {
  DataSetRecordBlock Q, R;
  ComponentBlock q, r, T, K, l;
  RecordBlock X, N, Z, A;
  Index nset;
  void (*routine)(const std::int64_t*);

  ChainModel(const ChainSlots& slot, Index n, Index groups, Index datasets)
      : Q(slot.Q, groups, datasets),
        R(slot.R, groups, datasets),
        q(slot.q, n, datasets),
        r(slot.r, n, datasets),
        T(slot.T, n, datasets),
        K(slot.K, n, datasets),
        l(slot.l, n, datasets),
        X(slot.X, groups, n, datasets),
        N(slot.N, groups, n, datasets),
        Z(3, 10, n, datasets),
        A(308, 10, n, datasets),
        nset(datasets),
        routine(slot.Q == kSlotsPS.Q ? VORAX_GM11PS : VORAX_GM11VT) {
    rh::setComponentCount(n);
    rh::setGroupCount(groups);
    rh::setMarker(kMarker);
    for (const ComponentBlock* b : {&q, &r, &T, &K, &l}) b->block.fillInteger(kCanary);
    X.block.fillInteger(kCanary);
  }
  void group(Index k, Index s, const Group& g) const {
    R.set(k, s, g.R);
    Q.set(k, s, g.Q);
  }
  void elements(Index j, Index s, const std::vector<Atom>& atoms) const {
    Index e = 1;
    for (const Atom& atom : atoms) {
      Z.set(e, j, s, atom.Z);
      A.set(e, j, s, atom.A);
      ++e;
    }
  }
  void run() const { routine(&nset); }
  // Every cell of every array, in a fixed order, to compare two runs.
  std::vector<std::int64_t> cells() const {
    std::vector<std::int64_t> all;
    for (const Block* b : {&q.block, &r.block, &T.block, &K.block, &l.block, &X.block, &N.block})
      for (std::int64_t c : b->cells()) all.push_back(c);
    return all;
  }
};

struct GroupUse {
  Group group;
  double count;
};

// q and r as the sums are defined: groups in order, a missing or zero count skipped, the
// alkyl groups of a chain of `length` >= 2 scaled by its factor.
struct Sums {
  double q = 0, r = 0, T = 0;
};
Sums expectedSums(const std::vector<GroupUse>& groups, Index length) {
  Sums sums;
  const bool corrected = length > 1;
  const double c = corrected ? chainFactor(static_cast<double>(length)) : 0;
  for (const GroupUse& use : groups) {
    const double N = std::fabs(use.count) >= kMarker ? 0 : use.count;
    if (N == 0) continue;
    sums.T = sums.T + N;
    if (corrected && use.group.alkyl) {
      sums.q = sums.q + use.group.Q * c * N;
      sums.r = sums.r + use.group.R * c * N;
    } else {
      sums.q = sums.q + use.group.Q * N;
      sums.r = sums.r + use.group.R * N;
    }
  }
  return sums;
}

// One component whose groups are given in order, groups 1 to NG.
ChainModel oneComponent(const std::vector<GroupUse>& groups, const std::vector<Atom>& atoms,
                        const ChainSlots& slot = kSlotsPS) {
  const auto NG = static_cast<Index>(groups.size());
  ChainModel m(slot, 1, NG, 1);
  for (Index k = 1; k <= NG; ++k) {
    m.group(k, 1, groups[static_cast<std::size_t>(k - 1)].group);
    m.N.set(k, 1, 1, groups[static_cast<std::size_t>(k - 1)].count);
  }
  m.elements(1, 1, atoms);
  return m;
}

using GroupSizeChainTest = HostTest;

TEST_F(GroupSizeChainTest, HexaneTakesTheChainFactorOfSixCarbons) {
  // n-hexane as 2 CH3 + 4 CH2, C6H14: 6 alkyl groups, no double bond, a chain of 6.
  const ChainModel m = oneComponent({{kCH3, 2}, {kCH2, 4}}, {{6, 6}, {1, 14}});
  m.run();
  const double c = chainFactor(6);
  EXPECT_NEAR(c, 1.02, 0.005);
  const double q = 0.848 * c * 2 + 0.540 * c * 4;
  const double r = 0.9011 * c * 2 + 0.6744 * c * 4;
  EXPECT_EQ(m.q(1, 1), q);
  EXPECT_EQ(m.r(1, 1), r);
  EXPECT_EQ(m.T(1, 1), 6.0);
  EXPECT_EQ(m.X(1, 1, 1), 2 * (1 / 6.0));
  EXPECT_EQ(m.X(2, 1, 1), 4 * (1 / 6.0));
  const double l = (r - q) * 5 + 1 - r;
  EXPECT_EQ(m.l(1, 1), l);
  EXPECT_EQ(m.K(1, 1), l + std::log(r) + 5 * q * std::log(q / r));
  // The correction is visible: unscaled, the sums would be the published 3.856 and 4.4998.
  EXPECT_GT(m.r(1, 1), 4.4998 + 0.05);
}

struct ChainRow {
  const char* what;
  std::vector<GroupUse> groups;
  std::vector<Atom> atoms;
  Index length;  // the saturated chain length; 0 for none
};

TEST_F(GroupSizeChainTest, SaturatedChainLengthFromAlkylCountAndElements) {
  const Group nearCH2{0.674405, 0.540, true};  // within 1e-05 of the CH2 volume
  const Group farCH2{0.67442, 0.540, false};   // 2e-05 away: not an alkyl group
  const ChainRow rows[] = {
      {"n-hexane", {{kCH3, 2}, {kCH2, 4}}, {{6, 6}, {1, 14}}, 6},
      {"one CH3, CH4: chain of 1, no correction", {{kCH3, 1}}, {{6, 1}, {1, 4}}, 0},
      {"1-butene: one double bond leaves 2 carbons",
       {{kCH3, 1}, {kCH2, 1}, {kCH2eqCH, 1}},
       {{6, 4}, {1, 8}},
       2},
      {"1-hexanol: OH is not an alkyl group, oxygen not counted",
       {{kCH3, 1}, {kCH2, 5}, {kOH, 1}},
       {{6, 6}, {1, 14}, {8, 1}},
       6},
      {"2-methylpropane with CH", {{kCH3, 3}, {kCH, 1}}, {{6, 4}, {1, 10}}, 4},
      {"neopentane with C", {{kCH3, 4}, {kC, 1}}, {{6, 5}, {1, 12}}, 5},
      {"1-chlorobutane: the alkyl count is the smaller",
       {{kCH3, 1}, {kCH2, 2}, {kCH2Cl, 1}},
       {{6, 4}, {1, 9}, {17, 1}},
       3},
      {"hydrogen listed twice: the later count",
       {{kCH3, 2}, {kCH2, 4}},
       {{6, 6}, {1, 2}, {1, 14}},
       6},
      {"the list ends at the first atomic number 0",
       {{kCH3, 2}, {kCH2, 4}},
       {{6, 6}, {0, 14}, {1, 14}},
       0},
      {"no element list", {{kCH3, 2}, {kCH2, 4}}, {}, 0},
      {"only elements that are not recognised", {{kCH3, 2}, {kCH2, 4}}, {{8, 3}}, 0},
      // With 10 alkyl groups, C5H9X has one double-bond equivalent and a chain of 3; a halogen
      // or nitrogen left out would give another length.
      {"fluorine", {{kCH2, 10}}, {{6, 5}, {1, 9}, {9, 1}}, 3},
      {"chlorine", {{kCH2, 10}}, {{6, 5}, {1, 9}, {17, 1}}, 3},
      {"bromine", {{kCH2, 10}}, {{6, 5}, {1, 9}, {35, 1}}, 3},
      {"iodine", {{kCH2, 10}}, {{6, 5}, {1, 9}, {53, 1}}, 3},
      {"nitrogen, C5H11N", {{kCH2, 10}}, {{6, 5}, {1, 11}, {7, 1}}, 3},
      {"atomic number within 1e-05", {{kCH3, 2}, {kCH2, 4}}, {{6, 6}, {0.999995, 14}}, 6},
      {"atomic number 2e-05 away", {{kCH3, 2}, {kCH2, 4}}, {{6, 6}, {1.00002, 14}}, 0},
      {"group volume within 1e-05 of CH2", {{kCH3, 2}, {nearCH2, 4}}, {{6, 6}, {1, 14}}, 6},
      {"group volume 2e-05 from CH2", {{kCH3, 2}, {farCH2, 4}}, {{6, 6}, {1, 14}}, 2},
      {"a missing count is no alkyl group", {{kCH3, 2}, {kCH2, kMarker}}, {{6, 6}, {1, 14}}, 2},
      {"allowance: 2.995 alkyl groups make a chain of 3", {{kCH2, 2.995}}, {{6, 6}, {1, 14}}, 3},
      {"allowance: 2.985 alkyl groups make a chain of 2", {{kCH2, 2.985}}, {{6, 6}, {1, 14}}, 2},
      {"allowance: 1.99 reaches 2", {{kCH2, 1.99}}, {{6, 6}, {1, 14}}, 2},
      {"allowance: 1.98 stays below 2", {{kCH2, 1.98}}, {{6, 6}, {1, 14}}, 0},
  };
  for (const ChainRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const ChainModel m = oneComponent(row.groups, row.atoms);
    m.run();
    const Sums expected = expectedSums(row.groups, row.length);
    EXPECT_EQ(m.q(1, 1), expected.q);
    EXPECT_EQ(m.r(1, 1), expected.r);
    EXPECT_EQ(m.T(1, 1), expected.T);
  }
}

struct FactorRow {
  Index length;
  double low, high;  // the factor lies in [low, high]
};

TEST_F(GroupSizeChainTest, ChainFactorAlongTheChainLength) {
  // A chain of L CH2 groups, C(L)H(2L+2): the factor rises from just above 1, is held at 4 from
  // 93 to 176 carbons, falls below 1 from 237 and is negative from 251, and is used as it is.
  const FactorRow rows[] = {
      {2, 1.0, 1.01},  {6, 1.015, 1.025},  {10, 1.065, 1.075}, {92, 3.9, 3.999}, {93, 4, 4},
      {100, 4, 4},     {176, 4, 4},        {177, 3.9, 3.999},  {236, 1.0, 1.1},  {237, 0.9, 0.9999},
      {250, 0.0, 0.1}, {251, -0.1, -1e-3}, {300, -5.0, -4.9},
  };
  for (const FactorRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "chain of " << row.length);
    rh::reset();
    const auto L = static_cast<double>(row.length);
    const ChainModel m = oneComponent({{kCH2, L}}, {{6, L}, {1, 2 * L + 2}});
    m.run();
    const double c = chainFactor(L);
    EXPECT_GE(c, row.low);
    EXPECT_LE(c, row.high);
    EXPECT_EQ(m.q(1, 1), 0.540 * c * L);
    EXPECT_EQ(m.r(1, 1), 0.6744 * c * L);
    if (c < 0) {
      EXPECT_EQ(m.l.raw(1, 1), kCanary);  // a negative r is not usable
      EXPECT_EQ(m.K.raw(1, 1), kCanary);
    }
  }
}

// The chain length is a real truncated to an integer. A length that is not a number or lies
// beyond the 64-bit integer range has no integer to become, so such a component takes no
// correction; one just inside the range is a chain like any other.
TEST_F(GroupSizeChainTest, ChainLengthBeyondTheIntegerRangeGivesNoCorrection) {
  const double big = 0x1p62;
  const ChainRow rows[] = {
      // nC infinite: D is infinite and nC - 2 D is not a number.
      {"not a number", {{kCH3, 2}, {kCH2, 4}}, {{6, kInf}, {1, 14}}, 0},
      // nC = 1e300, no hydrogen: nC - 2 D = -1e300 is the smaller.
      {"far below the range", {{kCH3, 1}}, {{6, 1e300}}, 0},
      // 1e20 alkyl groups and C H(1e20): both 1e20, beyond 2^63.
      {"beyond the range", {{kCH2, 1e20}}, {{6, 1}, {1, 1e20}}, 0},
      {"2^62, inside the range", {{kCH2, big}}, {{6, 1}, {1, big}}, static_cast<Index>(big)},
  };
  for (const ChainRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const ChainModel m = oneComponent(row.groups, row.atoms);
    m.run();
    const Sums expected = expectedSums(row.groups, row.length);
    EXPECT_EQ(m.q(1, 1), expected.q);
    EXPECT_EQ(m.r(1, 1), expected.r);
  }
}

TEST_F(GroupSizeChainTest, MissingCountIsResetToZeroInTheHostArray) {
  const double justBelow = std::nextafter(kMarker, 0.0);
  const ChainModel m = oneComponent(
      {{kOH, kMarker}, {kH2O, -kMarker}, {kCH2eqCH, 3 * kMarker}, {kOH, justBelow}}, {});
  m.run();
  for (Index k = 1; k <= 3; ++k) {
    EXPECT_EQ(m.N.raw(k, 1, 1), 0) << "group " << k;  // +0.0
    EXPECT_EQ(m.X(k, 1, 1), 0.0) << "group " << k;
  }
  EXPECT_EQ(m.N(4, 1, 1), justBelow);
  EXPECT_EQ(m.T(1, 1), justBelow);
  EXPECT_EQ(m.X(4, 1, 1), justBelow * (1 / justBelow));
  EXPECT_EQ(m.q(1, 1), 1.2 * justBelow);
  EXPECT_EQ(m.r(1, 1), 1.0 * justBelow);
  // r = q / 1.2, both near the marker: q is not below it, so l and K stay.
  EXPECT_EQ(m.l.raw(1, 1), kCanary);
}

TEST_F(GroupSizeChainTest, ParameterEqualToTheMarkerLeavesOnlyItsContributionOut) {
  const Group noSurface{1.25, kMarker, false};
  const Group noVolume{kMarker, 0.75, false};
  const ChainModel m = oneComponent({{noSurface, 1}, {noVolume, 3}, {kOH, 2}}, {});
  m.run();
  EXPECT_EQ(m.T(1, 1), 6.0);
  EXPECT_EQ(m.q(1, 1), 0.75 * 3 + 1.2 * 2);
  EXPECT_EQ(m.r(1, 1), 1.25 * 1 + 1.0 * 2);
  EXPECT_EQ(m.X(1, 1, 1), 1 * (1 / 6.0));
  EXPECT_EQ(m.X(2, 1, 1), 3 * (1 / 6.0));
  EXPECT_EQ(m.X(3, 1, 1), 2 * (1 / 6.0));
}

TEST_F(GroupSizeChainTest, LAndKInTheirStatedOrder) {
  // For these sizes the grouping of l = (r - q) 5 + 1 - r shows in the last bit: taken as
  // 5 (r - q) - (r - 1) it would round to 0.528 instead of 0.5280000000000001.
  const Group groups[] = {{0.507, 0.5, false}, {0.521, 0.5, false}, {4.4998, 3.856, false}};
  for (const Group& g : groups) {
    SCOPED_TRACE(testing::Message() << "r = " << g.R << ", q = " << g.Q);
    rh::reset();
    const ChainModel m = oneComponent({{g, 1}}, {});
    m.run();
    const double r = g.R, q = g.Q;
    const double l = (r - q) * 5 + 1 - r;
    EXPECT_EQ(m.l(1, 1), l);
    EXPECT_EQ(m.K(1, 1), l + std::log(r) + 5 * q * std::log(q / r));
  }
}

struct UnusableRow {
  const char* what;
  std::vector<GroupUse> groups;
  double q, r, T;
};

TEST_F(GroupSizeChainTest, LAndKStayWhenROrQIsNotUsable) {
  const Group noSurface{1.0, kMarker, false};
  const Group huge{kMarker / 4, 1.0, false};
  const UnusableRow rows[] = {
      {"all counts zero", {{kOH, 0}, {kH2O, -0.0}}, 0, 0, 0},
      {"all counts missing", {{kOH, kMarker}}, 0, 0, 0},
      {"q = 0", {{noSurface, 2}}, 0, 2, 2},
      {"r at the marker", {{huge, 4}}, 4, kMarker, 4},
      {"r above the marker", {{huge, 8}}, 8, 2 * kMarker, 8},
  };
  for (const UnusableRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const ChainModel m = oneComponent(row.groups, {});
    m.run();
    EXPECT_EQ(m.q(1, 1), row.q);
    EXPECT_EQ(m.r(1, 1), row.r);
    EXPECT_EQ(m.T(1, 1), row.T);
    EXPECT_EQ(m.l.raw(1, 1), kCanary);
    EXPECT_EQ(m.K.raw(1, 1), kCanary);
    if (row.T == 0) {
      EXPECT_EQ(m.X(1, 1, 1), 0.0);
    }
  }
}

TEST_F(GroupSizeChainTest, NothingWrittenWithoutGroupsDataSetsOrComponents) {
  for (Index nset : {0, -1}) {
    SCOPED_TRACE(testing::Message() << "nset " << nset);
    rh::reset();
    ChainModel m = oneComponent({{kCH3, kMarker}}, {});
    m.nset = nset;
    m.run();
    EXPECT_EQ(m.N(1, 1, 1), kMarker);  // not even the missing count is reset
    for (const Block* b : {&m.q.block, &m.r.block, &m.T.block, &m.X.block, &m.K.block, &m.l.block})
      for (std::int64_t c : b->cells()) EXPECT_EQ(c, kCanary);
  }
  {
    SCOPED_TRACE("NG = 0");
    rh::reset();
    const ChainModel m(kSlotsPS, 2, 0, 1);
    m.run();
    for (const Block* b : {&m.q.block, &m.r.block, &m.T.block, &m.K.block, &m.l.block})
      for (std::int64_t c : b->cells()) EXPECT_EQ(c, kCanary);
  }
  {
    // Under guard pages the empty component arrays crash the test if any cell is touched.
    SCOPED_TRACE("n = 0");
    rh::reset(rh::Mode::Guarded);
    const ChainModel m(kSlotsVT, 0, 2, 2);
    m.group(1, 1, kCH3);
    m.run();
  }
}

// Two data sets of three components: hexane, 1-hexanol and water, then a hexane whose CH2
// count is missing, a chain of 300 and a component without groups; data set 2 has its own
// group parameters (the water surface missing).
void fillMixture(const ChainModel& m) {
  for (Index s = 1; s <= 2; ++s) {
    m.group(1, s, kCH3);
    m.group(2, s, kCH2);
    m.group(3, s, kOH);
    m.group(4, s, kH2O);
  }
  m.Q.set(4, 2, kMarker);
  const double counts[2][3][4] = {{{2, 4, 0, 0}, {1, 5, 1, 0}, {0, 0, 0, 1}},
                                  {{2, kMarker, 0, 1}, {0, 300, 0, 0}, {0, 0, 0, 0}}};
  for (Index s = 1; s <= 2; ++s)
    for (Index j = 1; j <= 3; ++j)
      for (Index k = 1; k <= 4; ++k) m.N.set(k, j, s, counts[s - 1][j - 1][k - 1]);
  m.elements(1, 1, {{6, 6}, {1, 14}});
  m.elements(2, 1, {{6, 6}, {1, 14}, {8, 1}});
  m.elements(3, 1, {{1, 2}, {8, 1}});
  m.elements(1, 2, {{6, 6}, {1, 14}, {8, 1}});
  m.elements(2, 2, {{6, 300}, {1, 602}});
}

TEST_F(GroupSizeChainTest, BothSlotSetsGiveTheSameResults) {
  std::vector<std::int64_t> results[2];
  const ChainSlots* slots[2] = {&kSlotsPS, &kSlotsVT};
  for (int v = 0; v < 2; ++v) {
    rh::reset();
    const ChainModel m(*slots[v], 3, 4, 2);
    fillMixture(m);
    m.run();
    results[v] = m.cells();
  }
  EXPECT_EQ(results[0], results[1]);
}

class GroupSizeChainPlacedTest : public PlacedHostTest {};

TEST_P(GroupSizeChainPlacedTest, MixtureUnderEveryPlacementAndASecondCall) {
  for (const ChainSlots* slot : {&kSlotsPS, &kSlotsVT}) {
    SCOPED_TRACE(slot == &kSlotsPS ? "GM11PS" : "GM11VT");
    rh::reset(GetParam().mode, GetParam().align);
    const ChainModel m(*slot, 3, 4, 2);
    fillMixture(m);
    m.run();

    const double c6 = chainFactor(6);
    EXPECT_EQ(m.r(1, 1), 0.9011 * c6 * 2 + 0.6744 * c6 * 4);
    EXPECT_EQ(m.q(2, 1), 0.848 * c6 * 1 + 0.540 * c6 * 5 + 1.2 * 1);
    EXPECT_EQ(m.r(3, 1), 0.92);
    EXPECT_EQ(m.q(3, 1), 1.4);
    // Data set 2: 2 CH3 and a missing CH2 give a chain of 2; water's surface is missing there.
    const double c2 = chainFactor(2);
    EXPECT_EQ(m.N.raw(2, 1, 2), 0);
    EXPECT_EQ(m.q(1, 2), 0.848 * c2 * 2);
    EXPECT_EQ(m.r(1, 2), 0.9011 * c2 * 2 + 0.92 * 1);
    EXPECT_EQ(m.T(1, 2), 3.0);
    EXPECT_EQ(m.X(4, 1, 2), 1 * (1 / 3.0));
    EXPECT_EQ(m.r(2, 2), 0.6744 * chainFactor(300) * 300);
    for (Index j : {2, 3}) {
      EXPECT_EQ(m.l.raw(j, 2), kCanary) << j;
      EXPECT_EQ(m.K.raw(j, 2), kCanary) << j;
    }
    EXPECT_EQ(m.T(3, 2), 0.0);

    const std::vector<std::int64_t> first = m.cells();
    m.run();
    EXPECT_EQ(m.cells(), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, GroupSizeChainPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
