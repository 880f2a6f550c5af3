// UNIQUAC set-up: q' completion, l and the component constant, coefficient orders and the
// no-interaction flag of the second component, and the all-zero warning.
#include <cmath>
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
constexpr double kMarker = -1e35;
constexpr std::string_view kAllZeroHeading = "UNIQUAC BINARY PARAMETERS FOR ALL COMPONENT PAIRS ";

// The UNIQUAC arrays of n components and nset data sets: r, q and q' missing, the parameters
// zero, every written array holding the canary.
struct Uniquac {
  ComponentBlock r, q, qPrime, l, constant;
  PairBlock params, orders;
  ComponentBlock flags;
  Index nset;
  Uniquac(Index n, Index datasets)
      : r(232, n, datasets),
        q(230, n, datasets),
        qPrime(231, n, datasets),
        l(229, n, datasets),
        constant(227, n, datasets),
        params(482, 7, n, datasets),
        orders(667, 1, n, datasets),
        flags(766, n, datasets),
        nset(datasets) {
    components(n);
    rh::setMarker(kMarker);
    for (const ComponentBlock* b : {&r, &q, &qPrime}) b->block.fillReal(kMarker);
    for (const ComponentBlock* b : {&l, &constant, &flags}) b->block.fillInteger(kCanary);
    orders.block.fillInteger(kCanary);
  }
  void component(Index i, Index s, double ri, double qi, double qPrimei) const {
    r.set(i, s, ri);
    q.set(i, s, qi);
    qPrime.set(i, s, qPrimei);
  }
  void coefficients(Index i, Index j, Index s, double a, double b, double c, double d,
                    double e) const {
    params.set(1, i, j, s, a);
    params.set(2, i, j, s, b);
    params.set(3, i, j, s, c);
    params.set(4, i, j, s, d);
    params.set(7, i, j, s, e);
  }
  void run() const { VORAX_GM07(&nset); }
};

// l and the component constant by their defining formulas, each in its stated order.
double lOf(double r, double q) { return (1 - r) + (r - q) * 5; }
double constantOf(double l, double qPrime, double r, double q) {
  return ((l + qPrime) + std::log(r)) + (5 * q) * (std::log(q) - std::log(r));
}

// Equal bit for bit, or both NaN (the sign of a NaN from ln of a negative is the library's).
void expectSame(double actual, double expected) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(bits(actual), bits(expected)) << actual << " vs " << expected;
  }
}

using UniquacTest = HostTest;

TEST_F(UniquacTest, WorkedExample) {
  // r = 2, q = 1, q' = 1: l = 4, constant = 5 - 4 ln 2 (about 2.23).
  const Uniquac u(1, 1);
  u.component(1, 1, 2, 1, 1);
  u.run();
  EXPECT_EQ(u.l(1, 1), 4.0);
  EXPECT_EQ(bits(u.constant(1, 1)),
            bits(((4.0 + 1.0) + std::log(2.0)) + (5.0 * 1.0) * (std::log(1.0) - std::log(2.0))));
  EXPECT_NEAR(u.constant(1, 1), 5 - 4 * std::log(2.0), 1e-15);
}

struct ComponentRow {
  const char* what;
  double r, q, qPrime;
  double qPrimeAfter;
  bool computed;  // l and the constant written
};

TEST_F(UniquacTest, ComponentQuantities) {
  const double M = kMarker;
  const ComponentRow rows[] = {
      {"r = q = 1: l = 0, constant = q'", 1, 1, 0.7, 0.7, true},
      {"missing q' becomes q and is used", 2, 1.5, M, 1.5, true},
      {"q' and q missing: q' keeps the marker", 2, M, M, M, false},
      {"missing q' takes a zero q", 2, 0, M, 0, false},
      {"r missing", M, 1, 0.5, 0.5, false},
      {"r zero", 0, 1, 0.5, 0.5, false},
      {"r -0 is zero", -0.0, 1, 0.5, 0.5, false},
      {"q zero", 2, 0, 0.5, 0.5, false},
      {"the negated marker is not missing", -M, 1, -M, -M, true},
      {"negative r: NaN constant stored", -1, 1, 1, 1, true},
      {"NaN q is neither missing nor zero", 2, kNaN, 1, 1, true},
  };
  for (const ComponentRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const Uniquac u(2, 2);
    // The row's component is component 2 of data set 2; component 1 of data set 2 and
    // component 2 of data set 1 show that the right cells are addressed.
    u.component(2, 2, row.r, row.q, row.qPrime);
    u.component(2, 1, 3, 2, 2);
    u.run();
    expectSame(u.qPrime(2, 2), row.qPrimeAfter);
    if (row.computed) {
      const double l = lOf(row.r, row.q);
      expectSame(u.l(2, 2), l);
      expectSame(u.constant(2, 2), constantOf(l, row.qPrimeAfter, row.r, row.q));
    } else {
      EXPECT_EQ(u.l.raw(2, 2), kCanary);
      EXPECT_EQ(u.constant.raw(2, 2), kCanary);
    }
    EXPECT_EQ(u.l.raw(1, 2), kCanary);
    EXPECT_EQ(u.qPrime(1, 2), kMarker);
    EXPECT_EQ(u.l(2, 1), lOf(3, 2));
    EXPECT_EQ(u.constant(2, 1), constantOf(lOf(3, 2), 2, 3, 2));
  }
}

struct OrderRow {
  double a, b, c, d, e;
  double order;
};

TEST_F(UniquacTest, CoefficientOrderAndTheFlagOfTheSecondComponent) {
  const OrderRow rows[] = {
      {0, 0, 0, 0, 1e-3, 5}, {0.5, 0, 0.1, 0, 0, 3},
      {0, 0, 0, -2, 0, 4},   {-0.0, -0.0, -0.0, -0.0, -0.0, 0},
      {0, kNaN, 0, 0, 0, 2},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "a=" << row.a << " b=" << row.b << " c=" << row.c
                                    << " d=" << row.d << " e=" << row.e);
    rh::reset();
    const Uniquac u(3, 1);
    u.coefficients(1, 2, 1, row.a, row.b, row.c, row.d, row.e);  // only pair (1, 2)
    u.run();
    EXPECT_EQ(u.orders(1, 1, 2, 1), row.order);
    EXPECT_EQ(u.orders(1, 2, 1, 1), 0.0);
    // Pair (1, 2) counts for component 2, its second component, and not for component 1.
    EXPECT_EQ(u.flags(1, 1), 1.0);
    EXPECT_EQ(u.flags(2, 1), row.order == 0 ? 1.0 : 0.0);
    EXPECT_EQ(u.flags(3, 1), 1.0);
    for (Index i = 1; i <= 3; ++i) EXPECT_EQ(u.orders.raw(1, i, i, 1), kCanary) << i;
    EXPECT_EQ(rh::gateCalls().size(), row.order == 0 ? 1u : 0u);
  }
}

TEST_F(UniquacTest, TemperatureBoundsAreNoCoefficients) {
  const Uniquac u(2, 1);
  for (Index i = 1; i <= 2; ++i)
    for (Index j = 1; j <= 2; ++j) {
      u.params.set(5, i, j, 1, 300);
      u.params.set(6, i, j, 1, 400);
    }
  u.run();
  EXPECT_EQ(u.orders(1, 1, 2, 1), 0.0);
  EXPECT_EQ(u.orders(1, 2, 1, 1), 0.0);
  EXPECT_EQ(rh::prints().size(), 1u);
}

TEST_F(UniquacTest, AllZeroWarningWithAndWithoutDataSetNumber) {
  {
    const Uniquac u(2, 1);
    rh::setControl(11, 5);
    rh::setControl(8, 1);
    u.run();
    ASSERT_EQ(rh::gateCalls().size(), 1u);
    expectGateCall(rh::gateCalls()[0], "GM07            ", {3, 1, 5, 1, 0, 1, 2});
    ASSERT_EQ(rh::prints().size(), 1u);
    EXPECT_EQ(rh::prints()[0].records, 3);
    EXPECT_EQ(printedMessages(), Messages{allZeroRecords(kAllZeroHeading)});
  }
  rh::reset();
  {
    // Data set 1 has a coefficient, data set 2 has none.
    const Uniquac u(2, 2);
    u.coefficients(2, 1, 1, 0, 0, 0, 0, 0.5);
    u.run();
    EXPECT_EQ(printedMessages(), Messages{allZeroRecords(kAllZeroHeading, " 2")});
  }
}

TEST_F(UniquacTest, NoComponentsOrOneIsAllZero) {
  // From data set 100 on the width-2 field shows two asterisks.
  const Uniquac none(0, 100);
  none.run();
  ASSERT_EQ(rh::prints().size(), 100u);
  EXPECT_EQ(rh::prints()[98].issued[0], allZeroRecords(kAllZeroHeading, "99")[0]);
  EXPECT_EQ(rh::prints()[99].issued[0], allZeroRecords(kAllZeroHeading, "**")[0]);

  rh::reset();
  const Uniquac one(1, 1);
  one.coefficients(1, 1, 1, 5, 5, 5, 5, 5);  // the diagonal pair is never looked at
  one.component(1, 1, 2, 1, 1);
  one.run();
  EXPECT_EQ(one.flags(1, 1), 1.0);
  EXPECT_EQ(one.orders.raw(1, 1, 1, 1), kCanary);
  EXPECT_EQ(one.l(1, 1), 4.0);
  EXPECT_EQ(rh::prints().size(), 1u);
}

TEST_F(UniquacTest, NothingHappensWithoutDataSets) {
  for (Index nset : {0, -3}) {
    rh::reset();
    Uniquac u(2, 1);
    u.component(1, 1, 2, 1, kMarker);
    u.nset = nset;
    u.run();
    EXPECT_EQ(u.qPrime(1, 1), kMarker);
    EXPECT_EQ(u.l.raw(1, 1), kCanary);
    EXPECT_EQ(u.orders.raw(1, 1, 2, 1), kCanary);
    EXPECT_EQ(u.flags.raw(1, 1), kCanary);
    EXPECT_TRUE(rh::serviceCalls().empty());
  }
}

class UniquacPlacedTest : public PlacedHostTest {};

TEST_P(UniquacPlacedTest, ResultsDoNotDependOnTheGate) {
  expectCellsIndependentOfTheGate(
      GetParam(), kGateAnswers, {0, 100}, [](const GateAnswer& gate, std::int64_t suppression) {
        const Uniquac u(3, 2);
        u.component(1, 1, 2, 1, 1);
        u.component(2, 1, 1.5, 1.2, kMarker);
        u.component(3, 1, kMarker, 1, 1);  // not usable
        u.component(1, 2, 4, 3, kMarker);
        u.coefficients(1, 3, 1, 0, 0.5, 0, 0, 0);  // data set 2 is all zero
        u.run();
        EXPECT_EQ(rh::gateCalls().size(), suppression == 100 ? 0u : 1u);
        EXPECT_EQ(rh::prints().size(), suppression != 100 && gate.nonZeroIssues ? 1u : 0u);
        EXPECT_EQ(u.orders(1, 1, 3, 1), 2.0);
        EXPECT_EQ(u.flags(3, 1), 0.0);
        EXPECT_EQ(u.qPrime(2, 1), 1.2);
        EXPECT_EQ(u.l(1, 2), lOf(4, 3));
        EXPECT_EQ(u.l.raw(3, 1), kCanary);
        EXPECT_EQ(u.constant.raw(3, 1), kCanary);
        EXPECT_EQ(u.l.raw(2, 2), kCanary);
        expectCanaryExcept(u.orders, 2, [](Index, Index i, Index j, Index) { return i != j; });
        std::vector<std::int64_t> cells;
        for (const Block* b : {&u.r.block, &u.q.block, &u.qPrime.block, &u.l.block,
                               &u.constant.block, &u.params.block, &u.orders.block, &u.flags.block})
          for (std::int64_t c : b->cells()) cells.push_back(c);
        return cells;
      });
}

INSTANTIATE_TEST_SUITE_P(Placements, UniquacPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
