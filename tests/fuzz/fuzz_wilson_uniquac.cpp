// Fuzz target: the Wilson and UNIQUAC set-ups (VORAX_GM03I, VORAX_GM07): coefficient orders,
// no-interaction flags, the large ln A checks, the all-zero warnings, and UNIQUAC's q'
// completion, l and component constant.
#include <cmath>
#include <utility>

#include "harness.hpp"

namespace fz {
namespace {

// Pair p = i + n (j - 1) + n^2 (s - 1), counted from 1.
struct PairOf {
  Index i, j, s;
};
PairOf pairOf(Index p, Index n) {
  const vt::PairPosition at = vt::pairAt(p, n);
  return {at.i, at.j, at.s};
}

// The number of temperature coefficients in use: 5 when e is not zero, else 4 when d is not,
// ... else 0. Only a value equal to 0 counts as zero (so -0 does, and NaN does not).
double coefficientOrder(double a, double b, double c, double d, double e) {
  // The highest nonzero coefficient decides, whatever lies below it: a = 1, b = 0, c = 2 with d
  // and e zero gives 3, not 2.
  if (e != 0) return 5;
  if (d != 0) return 4;
  if (c != 0) return 3;
  if (b != 0) return 2;
  if (a != 0) return 1;
  return 0;
}

// The all-zero warning of a model for data set s.
ExpectedWarning allZero(const std::string& model, Index s, Index nset) {
  // The data set number appears in the text only when there is more than one, so the expected
  // record depends on nset as well as on s.
  const std::string which =
      nset <= 1 ? "ARE ZERO," : "ARE ZERO (DATA SET " + integerField(2, s) + "),";
  return {1,
          {recordOf(model + " BINARY PARAMETERS FOR ALL COMPONENT PAIRS " + which),
           recordOf("YOUR RESULTS MAY NOT BE ACCURATE. PLEASE REVIEW AND PROVIDE BINARY"),
           recordOf("PARAMETERS AS APPROPRIATE.")}};
}

// Checks the orders and flags of data set s, the flag looking at the pairs with the component
// `first` (Wilson) or second (UNIQUAC). Returns true when every order of the data set is 0.
bool checkOrdersAndFlags(const std::vector<std::int64_t>& params,
                         const std::vector<std::int64_t>& orders,
                         const std::vector<std::int64_t>& flags, Index n, Index s, bool first) {
  bool allZero = true;
  for (Index c = 1; c <= n; ++c) {
    // With a single component there is no partner to look at, so none stays true: the flag is
    // expected to be 1 and the data set counts as all zero.
    bool none = true;
    for (Index other = 1; other <= n; ++other) {
      if (other == c) continue;
      const Index i = first ? c : other;
      const Index j = first ? other : c;
      const Index p = vt::pairIndex(n, i, j, s);
      // Each pair holds seven values, so value 1 of pair 3 is cell 15. The fifth coefficient is
      // value 7, because values 5 and 6 are not coefficients.
      const auto v = [&](Index value) { return real(params, value + 7 * (p - 1)); };
      const double order = coefficientOrder(v(1), v(2), v(3), v(4), v(7));
      // Orders are stored as doubles, so the expected cell is the bit pattern of 3.0 and not the
      // integer 3.
      expectCell(orders, p, static_cast<std::int64_t>(bitsOf(order)), "coefficient order");
      if (order != 0) none = false;
    }
    expectCell(flags, vt::componentElement(1, n, 1, c, s),
               static_cast<std::int64_t>(bitsOf(none ? 1.0 : 0.0)), "no-interaction flag");
    if (!none) allZero = false;
  }
  return allZero;
}

// ln A = a + b/T + c ln T + d T + e/T^2 at T, summed in the published order.
double lnA(const std::vector<std::int64_t>& params, Index p, double T) {
  const auto v = [&](Index value) { return real(params, value + 7 * (p - 1)); };
  // The grouping matters because the result is compared with a limit of 10: another order of
  // addition could round to the other side of it and expect a different warning. A pair with only
  // a = 11 gives 11 at any usable temperature.
  return (((v(1) + v(3) * std::log(T)) + v(2) / T) + v(4) * T) + v(7) / (T * T);
}

void buildWilson(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const auto pairs = static_cast<std::size_t>(n * n * ds.sized);
  const std::size_t params = scene.areas.size();
  // Coefficients mostly zero or small, so that ln A lies near 10 as often as far from it, and
  // temperatures near the fall-back edges.
  const rh::Block wilson = scene.place("Wilson parameters", 480, 7 * pairs);
  const Reals temperatures(reals.marker(), {10, 10.5, 0, -5, 589, 590, 600, -20, 300, 400});
  for (Index k = 1; k <= static_cast<Index>(wilson.size()); ++k) {
    // Values 5 and 6 of each seven are the temperature limits and draw from their own pool; the
    // rest are coefficients.
    const Index v = (k - 1) % 7 + 1;
    if (v == 5 || v == 6) {
      wilson.setReal(k, temperatures.next(in));
    } else {
      wilson.setReal(k, in.oneIn(2) ? 0.0 : reals.next(in));
    }
  }
  fillCanaries(scene.place("Wilson coefficient orders", 664, pairs,
                           [=](Index p) {
                             const PairOf q = pairOf(p, n);
                             return q.i != q.j && q.s <= nset;
                           }),
               in, reals);
  fillCanaries(
      scene.place("Wilson no-interaction flags", 765, static_cast<std::size_t>(n * ds.sized),
                  [=](Index k) { return k <= n * nset; }),
      in, reals);
  scene.routineName = "GM03    I       ";
  scene.classes = {3};
  scene.records = 3;
  scene.wilsonLargeValues = true;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM03I(&nset); };
  scene.check = [=](const auto&, const auto& after) {
    const auto& wilson = after[params];
    // The warnings as the checks call for them, and which are the large-value ones.
    std::vector<ExpectedWarning> expected;
    std::vector<bool> large;
    // Adds to expected and large together. The two lists must stay the same length and in step,
    // because large is later indexed by the position of the warning.
    const auto largeValue = [&](std::int64_t number, Index s, Index i, Index j) {
      expected.push_back(
          {number,
           {recordOf("ABSOLUTE VALUE OF LN(Aij) IS EXCEPTIONALLY LARGE FOR DATASET " +
                     integerField(3, s)),
            recordOf("COMPONENTS " + quotedId(i) + " AND " + quotedId(j) + " IN THE WILSON MODEL."),
            recordOf("THIS MAY CAUSE COMPUTATIONAL DIFFICULTIES.")}});
      large.push_back(true);
    };
    for (Index s = 1; s <= nset; ++s) {
      for (Index i = 1; i <= n; ++i) {
        for (Index j = 1; j <= n; ++j) {
          if (i == j) continue;
          const Index p = vt::pairIndex(n, i, j, s);
          // The lower limit is widened by 10 before the test: 10.5 becomes 0.5 and is used, while
          // 10 becomes 0 and falls back to 273.15.
          double Tl = real(wilson, 5 + 7 * (p - 1)) - 10;
          if (Tl <= 0) Tl = 273.15;
          double Tu = real(wilson, 6 + 7 * (p - 1)) + 10;
          // The upper limit is widened the same way: 589 becomes 599 and stays, while 590 reaches
          // 600 and falls back to 373.15.
          if (Tu >= 600) Tu = 373.15;
          // The lower temperature comes first for each pair, so a pair can raise warning 1 and
          // then warning 2. Unlike the all-zero warning, these are expected whatever suppressed()
          // says.
          if (std::fabs(lnA(wilson, p, Tl)) > 10) largeValue(1, s, i, j);
          if (std::fabs(lnA(wilson, p, Tu)) > 10) largeValue(2, s, i, j);
        }
      }
      // Stands after the pair loops, so that the all-zero warning of a data set follows its
      // large-value warnings in the expected list.
      const bool zero =
          checkOrdersAndFlags(wilson, after[params + 1], after[params + 2], n, s, true);
      if (zero && !suppressed()) {
        expected.push_back(fz::allZero("WILSON", s, nset));
        large.push_back(false);
      }
    }
    expectWarnings(expected, "Wilson");
    const auto& calls = rh::gateCalls();
    // The calls carry no mark of their kind other than p8, so each is matched by position. This
    // needs one gate call for each expected warning, in the same order, which is why
    // expectWarnings comes first.
    for (std::size_t k = 0; k < calls.size(); ++k) {
      FZ_CHECK(large[k] ? calls[k].p8 == HOST_MSGCTL[19] : calls[k].p8 == 2,
               "Wilson warning kinds in loop order");
    }
  };
}

void buildUniquac(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const double marker = reals.marker();
  const auto pairs = static_cast<std::size_t>(n * n * ds.sized);
  const auto perComponent = static_cast<std::size_t>(n * ds.sized);
  const auto written = [=](Index k) { return k <= n * nset; };
  // The check addresses the eight areas as first to first + 7, so the place calls below must keep
  // their order.
  const std::size_t first = scene.areas.size();
  fill(scene.place("UNIQUAC r", 232, perComponent), in, reals);
  fill(scene.place("UNIQUAC q", 230, perComponent), in, reals);
  // q' is read and completed in place, so it takes real values and write permission, where the
  // areas that are only written take canaries.
  fill(scene.place("UNIQUAC q'", 231, perComponent, written), in, reals);
  fillCanaries(scene.place("UNIQUAC l", 229, perComponent, written), in, reals);
  fillCanaries(scene.place("UNIQUAC component constant", 227, perComponent, written), in, reals);
  fill(scene.place("UNIQUAC parameters", 482, 7 * pairs), in, reals);
  fillCanaries(scene.place("UNIQUAC coefficient orders", 667, pairs,
                           [=](Index p) {
                             const PairOf q = pairOf(p, n);
                             return q.i != q.j && q.s <= nset;
                           }),
               in, reals);
  fillCanaries(scene.place("UNIQUAC no-interaction flags", 766, perComponent, written), in, reals);
  scene.routineName = "GM07            ";
  scene.classes = {3};
  scene.records = 3;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM07(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    const auto &r = after[first], &q = after[first + 1], &qPrime = after[first + 2];
    const auto &l = after[first + 3], &constant = after[first + 4];
    std::vector<ExpectedWarning> expected;
    for (Index s = 1; s <= nset; ++s) {
      for (Index i = 1; i <= n; ++i) {
        const Index t = vt::componentElement(1, n, 1, i, s);
        // The old q' decides, since the new one is already completed: a marker is replaced by q,
        // and any other value, 0 included, is kept.
        const double qp =
            real(before[first + 2], t) == marker ? real(q, t) : real(before[first + 2], t);
        expectCell(qPrime, t, static_cast<std::int64_t>(bitsOf(qp)), "q' completion");
        const double ri = real(r, t), qi = real(q, t);
        // Missing or zero r or q leaves both l and the constant as they were; the zero test keeps
        // ln 0 out of the formula.
        if (ri != marker && qi != marker && ri != 0 && qi != 0) {
          // With r = 2, q = 1 and q' = 1, l is -1 + 5 = 4 and the constant is 4 + 1 + ln 2 - 5 ln
          // 2, about 2.227. Only the constant uses q'.
          const double li = (1 - ri) + (ri - qi) * 5;
          expectReal(l, t, li, "UNIQUAC l");
          expectReal(constant, t,
                     ((li + qp) + std::log(ri)) + (5 * qi) * (std::log(qi) - std::log(ri)),
                     "UNIQUAC component constant");
        } else {
          expectCell(l, t, before[first + 3][static_cast<std::size_t>(t - 1)], "l left alone");
          expectCell(constant, t, before[first + 4][static_cast<std::size_t>(t - 1)],
                     "constant left alone");
        }
      }
      // The call must stay left of the && because it performs the checks itself: with suppressed()
      // first, orders and flags would go unchecked whenever warnings are suppressed. Passing false
      // makes each flag look at the pairs that have the component second.
      if (checkOrdersAndFlags(after[first + 5], after[first + 6], after[first + 7], n, s, false) &&
          !suppressed()) {
        expected.push_back(allZero("UNIQUAC", s, nset));
      }
    }
    expectWarnings(expected, "UNIQUAC");
  };
}

void build(Bytes& in, Scene& scene) {
  const bool wilson = in.oneIn(2);
  const ComponentCount count = pickComponentCount(in, 8);
  const Index n = count.n;
  const DataSets ds = pickDataSets(in, 7 * n * n);
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  scene.components(in, n);
  rh::setComponentCount(count.shown);
  // The pools differ by purpose: the Wilson one sets values of 10 and 11 in size around the ln A
  // limit, while the UNIQUAC one mixes ordinary sizes with the tiny 1e-300, which is nonzero and
  // so still counts as given.
  if (wilson) {
    buildWilson(in, scene, n, ds,
                Reals(marker, {11, -11, 10, -10, 10.5, 589, 590, 600, -20, 0.5, 2000, 4000, 1e-3,
                               300, 400}));
  } else {
    buildUniquac(in, scene, n, ds, Reals(marker, {1, 2, 0.5, 3.5, 0.92, 1.4, 1e-300, 5, -1}));
  }
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
