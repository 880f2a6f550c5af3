// Group size set-up with volume exponent: r, q, total counts and group fractions, and the
// powers and logarithms of r and q the two modified UNIFAC-type models use.
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/records.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kMarker = 1.0e35;
constexpr double kTwoThirds = 0.6666666666666666;  // the double nearest 2/3
static_assert(kTwoThirds == 2.0 / 3.0);

// Published UNIFAC group volumes R and surfaces Q.
struct Group {
  double R, Q;
};
constexpr Group kCH3{0.9011, 0.848};
constexpr Group kCH2{0.6744, 0.540};
constexpr Group kCH{0.4469, 0.228};
constexpr Group kC{0.2195, 0.000};
constexpr Group kOH{1.0000, 1.200};
constexpr Group kH2O{0.9200, 1.400};

// The arrays of either routine for n components, NG groups and nset data sets, each placed at
// its exact size. The cells the routine writes, and the arrays of the slots among its own that
// it must leave alone, start out holding the canary.
struct ExponentModel {
  bool surface;  // GM13G: volume and surface; GM13L: volume only
  Index nset;
  DataSetRecordBlock R;
  std::optional<DataSetRecordBlock> Q;  // GM13G only
  ComponentBlock r, T;
  RecordBlock X, N;
  std::vector<ComponentBlock> results;  // GM13G: r^0.75, q, ln r, 0.75 ln r, ln q; GM13L: ln P
  std::vector<ComponentBlock> untouched;

  ExponentModel(bool g, Index n, Index groups, Index datasets)
      : surface(g),
        nset(datasets),
        R(g ? 495 : 484, groups, datasets),
        r(g ? 497 : 486, n, datasets),
        T(g ? 501 : 489, n, datasets),
        X(g ? 500 : 488, groups, n, datasets),
        N(g ? 502 : 490, groups, n, datasets) {
    rh::setComponentCount(n);
    rh::setGroupCount(groups);
    rh::setMarker(kMarker);
    if (g) Q.emplace(496, groups, datasets);
    const std::vector<Index> resultSlots =
        g ? std::vector<Index>{498, 499, 504, 505, 506} : std::vector<Index>{492};
    for (Index slot : resultSlots) results.emplace_back(slot, n, datasets);
    for (Index slot : g ? std::vector<Index>{503} : std::vector<Index>{485, 487, 491})
      untouched.emplace_back(slot, n, datasets);
    for (const ComponentBlock* b : {&r, &T}) b->block.fillInteger(kCanary);
    X.block.fillInteger(kCanary);
    for (const ComponentBlock& b : results) b.block.fillInteger(kCanary);
    for (const ComponentBlock& b : untouched) b.block.fillInteger(kCanary);
  }
  const ComponentBlock& rPower() const { return results[0]; }
  const ComponentBlock& q() const { return results[1]; }
  const ComponentBlock& lnR() const { return results[2]; }
  const ComponentBlock& exponentLnR() const { return results[3]; }
  const ComponentBlock& lnQ() const { return results[4]; }
  const ComponentBlock& lnP() const { return results[0]; }

  void group(Index k, Index s, const Group& g) const {
    R.set(k, s, g.R);
    if (Q) Q->set(k, s, g.Q);
  }
  void run() const {
    if (surface) {
      VORAX_GM13G(&nset);
    } else {
      VORAX_GM13L(&nset);
    }
  }
  std::vector<std::int64_t> cells() const {
    std::vector<std::int64_t> all;
    std::vector<const Block*> blocks = {&r.block, &T.block, &X.block, &N.block};
    for (const ComponentBlock& b : results) blocks.push_back(&b.block);
    for (const ComponentBlock& b : untouched) blocks.push_back(&b.block);
    for (const Block* b : blocks)
      for (std::int64_t c : b->cells()) all.push_back(c);
    return all;
  }
  void expectUntouched() const {
    for (const ComponentBlock& b : untouched)
      for (std::int64_t c : b.block.cells()) EXPECT_EQ(c, kCanary);
  }
};

struct GroupUse {
  Group group;
  double count;
};

// One component whose groups are given in order, groups 1 to NG.
ExponentModel oneComponent(bool g, const std::vector<GroupUse>& groups) {
  const auto NG = static_cast<Index>(groups.size());
  ExponentModel m(g, 1, NG, 1);
  for (Index k = 1; k <= NG; ++k) {
    m.group(k, 1, groups[static_cast<std::size_t>(k - 1)].group);
    m.N.set(k, 1, 1, groups[static_cast<std::size_t>(k - 1)].count);
  }
  return m;
}

using GroupSizeExponentTest = HostTest;

TEST_F(GroupSizeExponentTest, VolumeOfEightWithBothExponents) {
  // One group of volume 2 (surface 3) counted 4 times: r = 8, q = 12.
  const ExponentModel g = oneComponent(true, {{{2, 3}, 4}});
  g.run();
  EXPECT_EQ(g.r(1, 1), 8.0);
  EXPECT_EQ(g.q()(1, 1), 12.0);
  EXPECT_EQ(g.T(1, 1), 4.0);
  EXPECT_EQ(g.X(1, 1, 1), 1.0);
  EXPECT_EQ(g.rPower()(1, 1), std::pow(8.0, 0.75));
  EXPECT_NEAR(g.rPower()(1, 1), 4.76, 0.005);
  EXPECT_EQ(g.lnR()(1, 1), std::log(8.0));
  EXPECT_NEAR(g.lnR()(1, 1), 2.08, 0.005);
  EXPECT_EQ(g.exponentLnR()(1, 1), 0.75 * std::log(8.0));
  EXPECT_NEAR(g.exponentLnR()(1, 1), 1.56, 0.005);
  EXPECT_EQ(g.lnQ()(1, 1), std::log(12.0));

  rh::reset();
  const ExponentModel l = oneComponent(false, {{{2, 0}, 4}});
  l.run();
  const double P = std::pow(8.0, kTwoThirds);
  EXPECT_EQ(l.r(1, 1), P);  // the sum is replaced by its power
  EXPECT_NEAR(l.r(1, 1), 4.0, 1e-12);
  EXPECT_EQ(l.lnP()(1, 1), std::log(P));
  EXPECT_NEAR(l.lnP()(1, 1), 1.39, 0.005);
  EXPECT_EQ(l.T(1, 1), 4.0);
}

struct Molecule {
  const char* name;
  double counts[6];  // CH3, CH2, CH, C, OH, H2O
  double r, q;       // published UNIFAC component volume and surface
};

TEST_F(GroupSizeExponentTest, PublishedGroupValuesGivePublishedComponentSizes) {
  const Molecule molecules[] = {
      {"water", {0, 0, 0, 0, 0, 1}, 0.92, 1.40},
      {"ethanol", {1, 1, 0, 0, 1, 0}, 2.5755, 2.588},
      {"n-hexane", {2, 4, 0, 0, 0, 0}, 4.4998, 3.856},
      {"2-methylpropane", {3, 0, 1, 0, 0, 0}, 3.1502, 2.772},
      {"2,2-dimethylpropane", {4, 0, 0, 1, 0, 0}, 3.8239, 3.392},
  };
  const Group groups[6] = {kCH3, kCH2, kCH, kC, kOH, kH2O};
  const Index n = 5;
  for (bool g : {true, false}) {
    SCOPED_TRACE(g ? "GM13G" : "GM13L");
    rh::reset();
    const ExponentModel m(g, n, 6, 1);
    for (Index k = 1; k <= 6; ++k) m.group(k, 1, groups[k - 1]);
    for (Index j = 1; j <= n; ++j)
      for (Index k = 1; k <= 6; ++k) m.N.set(k, j, 1, molecules[j - 1].counts[k - 1]);
    m.run();
    for (Index j = 1; j <= n; ++j) {
      const Molecule& mol = molecules[j - 1];
      SCOPED_TRACE(mol.name);
      double T = 0;
      for (double count : mol.counts) T += count;
      EXPECT_EQ(m.T(j, 1), T);
      for (Index k = 1; k <= 6; ++k) EXPECT_EQ(m.X(k, j, 1), mol.counts[k - 1] * (1 / T));
      if (g) {
        EXPECT_NEAR(m.r(j, 1), mol.r, 1e-12);
        EXPECT_NEAR(m.q()(j, 1), mol.q, 1e-12);
        const double r = m.r(j, 1), q = m.q()(j, 1);
        EXPECT_EQ(m.rPower()(j, 1), std::pow(r, 0.75));
        EXPECT_EQ(m.lnR()(j, 1), std::log(r));
        EXPECT_EQ(m.exponentLnR()(j, 1), 0.75 * std::log(r));
        EXPECT_EQ(m.lnQ()(j, 1), std::log(q));
      } else {
        EXPECT_NEAR(m.r(j, 1), std::pow(mol.r, kTwoThirds), 1e-12);
        EXPECT_EQ(m.lnP()(j, 1), std::log(m.r(j, 1)));
      }
    }
  }
}

TEST_F(GroupSizeExponentTest, MissingCountsAndParameters) {
  const double justBelow = std::nextafter(kMarker, 0.0);
  const Group noVolume{kMarker, 0.5};
  const Group noSurface{0.25, kMarker};
  for (bool g : {true, false}) {
    SCOPED_TRACE(g ? "GM13G" : "GM13L");
    rh::reset();
    const ExponentModel m = oneComponent(
        g, {{kOH, kMarker}, {kH2O, -kMarker}, {noVolume, 1}, {noSurface, 3}, {kCH3, 0}});
    m.run();
    EXPECT_EQ(m.N.raw(1, 1, 1), 0);  // reset to +0.0 in the host's array
    EXPECT_EQ(m.N.raw(2, 1, 1), 0);
    EXPECT_EQ(m.T(1, 1), 4.0);  // the counts of groups with a missing parameter still count
    const double fractions[5] = {0, 0, 0.25, 0.75, 0};
    for (Index k = 1; k <= 5; ++k) EXPECT_EQ(m.X(k, 1, 1), fractions[k - 1]) << "group " << k;
    const double r = 0.25 * 3;
    if (g) {
      EXPECT_EQ(m.r(1, 1), r);
      EXPECT_EQ(m.q()(1, 1), 0.5 * 1);
    } else {
      EXPECT_EQ(m.r(1, 1), std::pow(r, kTwoThirds));
    }

    rh::reset();
    const ExponentModel big = oneComponent(g, {{{1, 1}, justBelow}});
    big.run();
    EXPECT_EQ(big.N(1, 1, 1), justBelow);
    EXPECT_EQ(big.T(1, 1), justBelow);
  }
}

struct UsableRow {
  const char* what;
  std::vector<GroupUse> groups;
  double r, q;
  bool rUsable, qUsable;
};

TEST_F(GroupSizeExponentTest, PowersAndLogarithmsOnlyForUsableSizes) {
  const UsableRow rows[] = {
      {"both usable", {{{1.5, 2.5}, 2}}, 3, 5, true, true},
      {"q = 0", {{{1.5, 0}, 2}}, 3, 0, true, false},
      {"q negative", {{{1.5, -1}, 2}}, 3, -2, true, false},
      {"q at the marker", {{{1.5, kMarker / 4}, 4}}, 6, kMarker, true, false},
      {"no groups counted", {{kCH3, 0}}, 0, 0, false, false},
      {"r negative", {{{-1.5, 2.5}, 2}}, -3, 5, false, false},
      {"r at the marker", {{{kMarker / 4, 2.5}, 4}}, kMarker, 10, false, false},
  };
  for (const UsableRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const ExponentModel g = oneComponent(true, row.groups);
    g.run();
    EXPECT_EQ(g.r(1, 1), row.r);
    EXPECT_EQ(g.q()(1, 1), row.q);
    if (row.rUsable) {
      EXPECT_EQ(g.rPower()(1, 1), std::pow(row.r, 0.75));
      EXPECT_EQ(g.lnR()(1, 1), std::log(row.r));
      EXPECT_EQ(g.exponentLnR()(1, 1), 0.75 * std::log(row.r));
    } else {
      EXPECT_EQ(g.rPower().raw(1, 1), 0);  // cleared with the sums, then not written
      EXPECT_EQ(g.lnR().raw(1, 1), kCanary);
      EXPECT_EQ(g.exponentLnR().raw(1, 1), kCanary);
    }
    if (row.qUsable) {
      EXPECT_EQ(g.lnQ()(1, 1), std::log(row.q));
    } else {
      EXPECT_EQ(g.lnQ().raw(1, 1), kCanary);
    }

    rh::reset();
    const ExponentModel l = oneComponent(false, row.groups);
    l.run();
    if (row.rUsable) {
      EXPECT_EQ(l.r(1, 1), std::pow(row.r, kTwoThirds));
      EXPECT_EQ(l.lnP()(1, 1), std::log(l.r(1, 1)));
    } else {
      EXPECT_EQ(l.r(1, 1), row.r);  // the sum stays
      EXPECT_EQ(l.lnP().raw(1, 1), kCanary);
    }
  }
}

TEST_F(GroupSizeExponentTest, NothingWrittenWithoutGroupsDataSetsOrComponents) {
  for (bool g : {true, false}) {
    SCOPED_TRACE(g ? "GM13G" : "GM13L");
    for (Index nset : {0, -1}) {
      SCOPED_TRACE(testing::Message() << "nset " << nset);
      rh::reset();
      ExponentModel m = oneComponent(g, {{kCH3, kMarker}});
      const std::vector<std::int64_t> before = m.cells();
      m.nset = nset;
      m.run();
      EXPECT_EQ(m.cells(), before);  // not even the missing count is reset
    }
    {
      SCOPED_TRACE("NG = 0");
      rh::reset();
      const ExponentModel m(g, 2, 0, 1);
      const std::vector<std::int64_t> before = m.cells();
      m.run();
      EXPECT_EQ(m.cells(), before);
    }
    {
      // Under guard pages the empty component arrays crash the test if any cell is touched.
      SCOPED_TRACE("n = 0");
      rh::reset(rh::Mode::Guarded);
      const ExponentModel m(g, 0, 2, 2);
      m.group(2, 2, kCH2);
      m.run();
    }
  }
}

// Two data sets of three components with their own group parameters, under each placement:
// under guard pages a stray access crashes the test.
class GroupSizeExponentPlacedTest : public PlacedHostTest {};

TEST_P(GroupSizeExponentPlacedTest, TwoDataSetsAndASecondCall) {
  for (bool g : {true, false}) {
    SCOPED_TRACE(g ? "GM13G" : "GM13L");
    rh::reset(GetParam().mode, GetParam().align);
    const ExponentModel m(g, 3, 3, 2);
    const Group set1[3] = {kCH3, kCH2, kOH};
    const Group set2[3] = {{2, 3}, {0.5, 0.25}, {kMarker, 1}};
    for (Index k = 1; k <= 3; ++k) {
      m.group(k, 1, set1[k - 1]);
      m.group(k, 2, set2[k - 1]);
    }
    const double counts[2][3][3] = {{{1, 1, 1}, {2, 4, 0}, {0, 0, kMarker}},
                                    {{1, 3, 0}, {0, 0, 2}, {0, 0, 0}}};
    for (Index s = 1; s <= 2; ++s)
      for (Index j = 1; j <= 3; ++j)
        for (Index k = 1; k <= 3; ++k) m.N.set(k, j, s, counts[s - 1][j - 1][k - 1]);
    m.run();

    const double r1 = 0.9011 * 1 + 0.6744 * 1 + 1.0 * 1;  // ethanol
    const double r4 = 2.0 * 1 + 0.5 * 3;                  // data set 2's own parameters
    EXPECT_EQ(m.r(1, 1), g ? r1 : std::pow(r1, kTwoThirds));
    EXPECT_EQ(m.r(1, 2), g ? r4 : std::pow(r4, kTwoThirds));
    EXPECT_EQ(m.X(1, 1, 2), 0.25);
    EXPECT_EQ(m.X(2, 1, 2), 0.75);
    EXPECT_EQ(m.T(2, 2), 2.0);
    EXPECT_EQ(m.r(2, 2), 0.0);  // its only group's volume is missing
    EXPECT_EQ(m.N.raw(3, 3, 1), 0);
    if (g) {
      EXPECT_EQ(m.q()(1, 2), 3.0 * 1 + 0.25 * 3);
      EXPECT_EQ(m.q()(2, 2), 1.0 * 2);
      EXPECT_EQ(m.lnQ().raw(2, 2), kCanary);  // r is 0: nothing after the fractions
      EXPECT_EQ(m.lnR().raw(3, 1), kCanary);
    } else {
      EXPECT_EQ(m.lnP().raw(2, 2), kCanary);
      EXPECT_EQ(m.lnP().raw(3, 2), kCanary);
    }
    m.expectUntouched();

    const std::vector<std::int64_t> first = m.cells();
    m.run();
    EXPECT_EQ(m.cells(), first);
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, GroupSizeExponentPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
