// Fuzz target: the ten-value pair vector completion (VORAX_GM20I) and the combined component
// record (VORAX_CSMOSI), both checked cell for cell against the rule worked through on the
// arrays as they were. Both move values as 8-byte patterns, so every comparison is bit for bit.
#include <bit>
#include <cmath>

#include "harness.hpp"

namespace fz {
namespace {

// Exercises one of two routines that move values between cells, chosen in build. The completion
// fills the empty side of a component pair from the other side within a single array, so its check
// edits a copy of the old array and compares all of it. The record routine gathers five source
// blocks into one array, so its check computes each target cell directly from the old sources.
// Both builders find their areas by offsets from first, which makes the order of the place calls
// part of the checks.
void buildCompletion(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const std::size_t first = scene.areas.size();
  fill(scene.place("ten-value pair parameter", 203, static_cast<std::size_t>(10 * n * n * ds.sized),
                   [=](Index k) {
                     // Ten cells belong to each pair, so cells 11 to 20 all give pair 2. Diagonal
                     // pairs and data sets beyond nset are closed to writing.
                     const vt::PairPosition at = vt::pairAt((k - 1) / 10 + 1, n);
                     return at.i != at.j && at.s <= nset;
                   }),
       in, reals);
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM20I(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    std::vector<std::int64_t> want = before[first];
    const auto e = [&](Index m, Index i, Index j, Index s) {
      return static_cast<std::size_t>(vt::pairElement(10, n, m, i, j, s) - 1);
    };
    // Compared as a number, so -0.0 counts as empty although its bits are not 0, and a NaN counts
    // as given.
    const auto zero = [&](std::int64_t bits) { return std::bit_cast<double>(bits) == 0; };
    for (Index s = 1; s <= nset; ++s) {
      for (Index i = 1; i < n; ++i) {
        for (Index j = i + 1; j <= n; ++j) {
          for (Index m = 1; m <= 10; ++m) {
            const std::int64_t a = want[e(m, i, j, s)], b = want[e(m, j, i, s)];
            // Values 3, 4, 7 and 8 change sign: the sign bit alone flips.
            const bool negate = m == 3 || m == 4 || m == 7 || m == 8;
            const auto carried = [&](std::int64_t x) {
              return negate ? static_cast<std::int64_t>(static_cast<std::uint64_t>(x) ^
                                                        (std::uint64_t{1} << 63))
                            : x;
            };
            // For value 3, a = 0 and b = 2.5 make the (i, j) side -2.5; for value 1 it becomes
            // 2.5. At most one of the two conditions can hold, and a pair with both sides given or
            // both empty stays as it is.
            if (zero(a) && !zero(b)) want[e(m, i, j, s)] = carried(b);
            if (!zero(a) && zero(b)) want[e(m, j, i, s)] = carried(a);
          }
        }
      }
    }
    for (std::size_t k = 0; k < want.size(); ++k) {
      expectCell(after[first], static_cast<Index>(k) + 1, want[k], "pair vector completion");
    }
  };
}

void buildRecord(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const double marker = reals.marker();
  const auto components = static_cast<std::size_t>(n * ds.sized);
  const std::size_t first = scene.areas.size();
  // The record must be placed first, then the five sources, then the work cells: the check reads
  // them as first, first + b and first + 6.
  fillCanaries(scene.place("combined record", 1351, 60 * components,
                           [=](Index k) { return k <= 60 * n * nset; }),
               in, reals);
  for (Index b = 1; b <= 5; ++b) {
    fill(scene.place("source block " + std::to_string(b), 1351 + b, 12 * components), in, reals);
  }
  fillCanaries(scene.place("work cells", 1360, components, [=](Index k) { return k <= n * nset; }),
               in, reals);
  // The slots between the sources and the work cells belong to others.
  for (Index slot : {1357, 1358, 1359}) {
    fillCanaries(scene.place("slot " + std::to_string(slot), slot, components), in, reals);
  }
  scene.idempotent = true;
  scene.run = [nset] { VORAX_CSMOSI(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    for (Index s = 1; s <= nset; ++s) {
      for (Index i = 1; i <= n; ++i) {
        const Index c = vt::componentElement(1, n, 1, i, s);
        expectCell(after[first + 6], c, 0, "work cell");
        for (Index b = 1; b <= 5; ++b) {
          for (Index m = 1; m <= 12; ++m) {
            const Index from = vt::componentElement(12, n, m, i, s);
            // Each block fills twelve consecutive values of the 60, so value 2 of block 3 lands at
            // value 26.
            const Index to = vt::componentElement(60, n, 12 * (b - 1) + m, i, s);
            const std::int64_t v =
                before[first + static_cast<std::size_t>(b)][static_cast<std::size_t>(from - 1)];
            // Either sign of the marker means missing, and the record then keeps the cell it had
            // before the run instead of receiving the marker.
            const bool missing = std::fabs(std::bit_cast<double>(v)) == marker;
            expectCell(after[first], to,
                       missing ? before[first][static_cast<std::size_t>(to - 1)] : v,
                       "combined record");
          }
        }
      }
    }
  };
}

void build(Bytes& in, Scene& scene) {
  const bool completion = in.oneIn(2);
  const ComponentCount count = pickComponentCount(in, 8);
  const Index n = count.n;
  // The size passed is that of the largest area for one data set: ten values per pair, or 60 per
  // component.
  const DataSets ds = pickDataSets(in, completion ? 10 * n * n : 60 * n);
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  rh::setComponentCount(count.shown);
  const Reals reals(marker, {2.5, 1.5, 1, 3, -2.5, 0, 0, -0.0});
  if (completion) {
    buildCompletion(in, scene, n, ds, reals);
  } else {
    buildRecord(in, scene, n, ds, reals);
  }
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
