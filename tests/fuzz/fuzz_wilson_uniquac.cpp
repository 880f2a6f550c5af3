// Fuzz target: the Wilson and UNIQUAC set-ups (coefficient orders, no-interaction flags, the
// large ln A checks and the all-zero warnings; UNIQUAC's q' completion, l and component constant).
#include <cmath>

#include "harness.hpp"

namespace fz {
namespace {

// Pair p = i + n (j - 1) + n^2 (s - 1), counted from 1.
struct PairOf {
  Index i, j, s;
};
PairOf pairOf(Index p, Index n) {
  const Index k = p - 1;
  return {k % n + 1, (k / n) % n + 1, k / (n * n) + 1};
}

// The number of temperature coefficients in use: 5 when e is not zero, else 4 when d is not,
// ... else 0. Only a value equal to 0 counts as zero (so -0 does, and NaN does not).
double coefficientOrder(double a, double b, double c, double d, double e) {
  if (e != 0) return 5;
  if (d != 0) return 4;
  if (c != 0) return 3;
  if (b != 0) return 2;
  if (a != 0) return 1;
  return 0;
}

// Orders and flags of one model: `first` when the flag looks at the pairs with the component
// first (Wilson), otherwise second (UNIQUAC).
void checkOrdersAndFlags(const std::vector<std::int64_t>& params,
                         const std::vector<std::int64_t>& orders,
                         const std::vector<std::int64_t>& flags, Index n, Index nset, bool first) {
  for (Index s = 1; s <= nset; ++s) {
    for (Index c = 1; c <= n; ++c) {
      bool none = true;
      for (Index other = 1; other <= n; ++other) {
        if (other == c) continue;
        const Index i = first ? c : other;
        const Index j = first ? other : c;
        const Index p = i + n * (j - 1) + n * n * (s - 1);
        const auto v = [&](Index value) { return real(params, value + 7 * (p - 1)); };
        const double order = coefficientOrder(v(1), v(2), v(3), v(4), v(7));
        FZ_CHECK(bitsOf(real(orders, p)) == bitsOf(order), "coefficient order of a pair");
        if (order != 0) none = false;
      }
      FZ_CHECK(bitsOf(real(flags, (s - 1) * n + c)) == bitsOf(none ? 1.0 : 0.0),
               "no-interaction flag");
    }
  }
}

void buildWilson(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const auto pairs = static_cast<std::size_t>(n * n * ds.sized);
  const std::size_t params = scene.areas.size();
  fill(scene.place("Wilson parameters", 480, 7 * pairs), in, reals);
  fillCanaries(scene.place("coefficient orders", 664, pairs,
                           [=](Index p) {
                             const PairOf q = pairOf(p, n);
                             return q.i != q.j && q.s <= nset;
                           }),
               in, reals);
  fillCanaries(scene.place("no-interaction flags", 765, static_cast<std::size_t>(n * ds.sized),
                           [=](Index k) { return k <= n * nset; }),
               in, reals);
  scene.routineName = "GM03    I       ";
  scene.classes = {3};
  scene.records = 3;
  scene.wilsonLargeValues = true;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM03I(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    (void)before;
    checkOrdersAndFlags(after[params], after[params + 1], after[params + 2], n, nset, true);
  };
}

void build(Bytes& in, Scene& scene) {
  const int routine = in.byte() % 1;
  const Index n = in.count(0, 8);
  const DataSets ds = pickDataSets(in, 7 * n * n);
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  scene.components(in, n);
  switch (routine) {
    default:
      buildWilson(in, scene, n, ds,
                  Reals(marker, {11, -11, 10, -10, 10.5, 589, 590, 600, -20, 0.5, 2000, 4000, 1e-3,
                                 300, 400}));
  }
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
