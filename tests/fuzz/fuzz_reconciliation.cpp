// Fuzz target: the pair reconciliations of NRTL (VORAX_GM15), Van Laar (VORAX_GM041) and the
// GMWIPB working copy (VORAX_GM23I). Each result is checked against the reconciliation worked
// through on the arrays as they were, value by value, with the warnings it calls for in order.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "harness.hpp"

namespace fz {
namespace {

// Element of value v of pair (i, j) of data set s in an array of V values per pair.
Index element(Index V, Index n, Index v, Index i, Index j, Index s) {
  return vt::pairElement(V, n, v, i, j, s);
}

// Value v of some pair (i != j) of a data set that is processed.
std::function<bool(Index)> pairValues(Index V, Index n, Index nset,
                                      std::initializer_list<Index> vs) {
  // The values are copied because the array behind an initializer_list ends with the call that
  // made it, while the returned closure is used later, during the run's checks.
  const std::vector<Index> values(vs);
  return [=](Index k) {
    // Undoes the cell numbering: with V = 8, cell 11 is value 3 of pair 2.
    const Index v = (k - 1) % V + 1;
    const vt::PairPosition at = vt::pairAt((k - 1) / V + 1, n);
    const Index i = at.i, j = at.j, s = at.s;
    bool listed = false;
    for (Index x : values) listed = listed || x == v;
    return listed && i != j && s <= nset;
  };
}

double at(const std::vector<std::int64_t>& cells, Index k) { return real(cells, k); }
void put(std::vector<std::int64_t>& cells, Index k, double x) {
  cells[static_cast<std::size_t>(k - 1)] = static_cast<std::int64_t>(bitsOf(x));
}

// Compares whole arrays, so the diagonal, the values that are not reconciled and the data sets
// beyond nset must also come through with their bits unchanged.
void expectSameArray(const std::vector<std::int64_t>& got, const std::vector<std::int64_t>& want,
                     const std::string& what) {
  for (std::size_t k = 0; k < got.size(); ++k) {
    expectCell(got, static_cast<Index>(k) + 1, want[k], what);
  }
}

// Value 3 uses closeness to 0.3 as its sign of not given and value 4 uses 0, which is why the
// check treats them apart. Each pair ends with the same number on both sides.
void buildNrtl(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  // A NaN or infinite tolerance makes side (i, j) of value 3 count as not given throughout, so
  // side (j, i) is then expected on both sides.
  const double t = in.pick<double>({1e-6, 1e-6, 0.0, 0.01, 0.1, 1e-17, -1,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity()});
  rh::setTolerance(t);
  const std::size_t nrtl = scene.areas.size();
  fill(scene.place("NRTL parameters", 481, static_cast<std::size_t>(8 * n * n * ds.sized),
                   pairValues(8, n, nset, {3, 4})),
       in, reals);
  scene.routineName = "GM15            ";
  scene.classes = {2};
  scene.records = 2;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM15(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    std::vector<std::int64_t> want = before[nrtl];
    std::vector<ExpectedWarning> warnings;
    for (Index s = 1; s <= nset; ++s) {
      // Value 3 is finished for all pairs of the data set before value 4 begins, and the warnings
      // are expected in that order. Moving this loop inside the pair loops would change the order.
      for (Index v : {3, 4}) {
        for (Index i = 1; i < n; ++i) {
          for (Index j = i + 1; j <= n; ++j) {
            const Index ij = element(8, n, v, i, j, s), ji = element(8, n, v, j, i, s);
            const double a = at(want, ij), b = at(want, ji);
            double x;
            // Alpha on side (i, j) is given only when it lies farther than t from 0.3 (so a
            // NaN there, or a NaN tolerance, is not given); on side (j, i) it is not given when
            // it lies within t.
            const bool firstNotGiven = v == 3 ? !(std::fabs(a - 0.3) > t) : a == 0;
            const bool secondNotGiven = v == 3 ? std::fabs(b - 0.3) <= t : b == 0;
            // With t = 0.01, a = 0.3 and b = 0.47 put 0.47 on both sides without a warning. With a
            // = 0.47 and b = 0.2 both are given and differ, so a warning is due and 0.47 wins.
            if (firstNotGiven) {
              x = b;
            } else if (secondNotGiven || a == b) {
              x = a;
            } else {
              // Suppression removes only the warning; side (i, j) still overwrites side (j, i).
              if (!suppressed()) {
                warnings.push_back(unsymmetricPair(v == 3 ? 1 : 2,
                                                   v == 3
                                                       ? "NRTL/3 BINARY PARAMETERS FOR COMPONENTS "
                                                       : "NRTL/4 BINARY PARAMETERS FOR COMPONENTS ",
                                                   i, j, s, a));
              }
              x = a;
            }
            put(want, ij, x);
            put(want, ji, x);
          }
        }
      }
    }
    expectSameArray(after[nrtl], want, "NRTL reconciliation");
    expectWarnings(warnings, "NRTL");
    // The option services: HOST_OPTGET with the routine's areas and HOST_CLOC itself, then
    // HOST_OPTUSE with the option area and a flag word of 0, first thing on every call.
    const auto& services = rh::serviceCalls();
    FZ_CHECK(services.size() >= 2 && services[0].service == "HOST_OPTGET" &&
                 services[1].service == "HOST_OPTUSE",
             "NRTL: the option services are not called first, in order");
    FZ_CHECK(rh::optGetCalls().size() == 1 && rh::optUseCalls().size() == 1,
             "NRTL: the option services are not called once each");
    FZ_CHECK(rh::optGetCalls()[0].cloc == HOST_CLOC, "NRTL: HOST_OPTGET is not handed HOST_CLOC");
    FZ_CHECK(rh::optUseCalls()[0].optionArea == rh::optGetCalls()[0].optionArea,
             "NRTL: the option services see different option areas");
    FZ_CHECK(rh::optUseCalls()[0].flagOnEntry == 0, "NRTL: the flag word is not reset to 0");
  };
}

// Unlike the NRTL check, this one handles values 3 and 4 together within each pair, so the
// warnings run pair by pair.
void buildVanLaar(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const std::size_t vanLaar = scene.areas.size();
  fill(scene.place("Van Laar parameters", 483, static_cast<std::size_t>(6 * n * n * ds.sized),
                   pairValues(6, n, nset, {3, 4})),
       in, reals);
  scene.routineName = "GM04    1       ";
  scene.classes = {2};
  scene.records = 2;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM041(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    std::vector<std::int64_t> want = before[vanLaar];
    std::vector<ExpectedWarning> warnings;
    for (Index s = 1; s <= nset; ++s) {
      for (Index i = 1; i < n; ++i) {
        for (Index k = i + 1; k <= n; ++k) {
          // Both values filled from a side that is given, then both checked.
          for (Index v : {3, 4}) {
            const Index ik = element(6, n, v, i, k, s), ki = element(6, n, v, k, i, s);
            // Both sides are read before either is written, so at most one of the two fills below
            // applies: a = 0 and b = 1.7 give 1.7 twice.
            const double a = at(want, ik), b = at(want, ki);
            if (a == 0 && b != 0) put(want, ik, b);
            if (a != 0 && b == 0) put(want, ki, a);
          }
          for (Index v : {3, 4}) {
            const Index ik = element(6, n, v, i, k, s), ki = element(6, n, v, k, i, s);
            // After the fill the sides differ only if both were given, as with 1.2 and 0.8, where
            // 1.2 is kept. A NaN is unequal even to itself, so a NaN filled in from one side still
            // calls for a warning here.
            if (at(want, ik) != at(want, ki)) {
              if (!suppressed()) {
                warnings.push_back(unsymmetricPair(v == 3 ? 1 : 2,
                                                   v == 3 ? "VANL/3 BINARY PARAMETERS FOR COMPS "
                                                          : "VANL/4 BINARY PARAMETERS FOR COMPS ",
                                                   i, k, s, at(want, ik)));
              }
              // Copies the cell itself and not a double, so the two sides end up with identical
              // bits.
              want[static_cast<std::size_t>(ki - 1)] = want[static_cast<std::size_t>(ik - 1)];
            }
          }
        }
      }
    }
    expectSameArray(after[vanLaar], want, "Van Laar reconciliation");
    expectWarnings(warnings, "Van Laar");
  };
}

// The source stays unchanged and the result goes to a separate array, so a and b always come from
// the original values and never from a pair already reconciled.
void buildGmwipb(Bytes& in, Scene& scene, Index n, DataSets ds, const Reals& reals) {
  const Index nset = ds.nset;
  const auto cells = static_cast<std::size_t>(3 * n * n * ds.sized);
  const std::size_t source = scene.areas.size();
  fill(scene.place("GMWIPB source", 238, cells), in, reals);
  const Reals flagValues(reals.marker(), {0, 0, 0, 1, 1, -1, 0.5, 2});
  fill(scene.place("GMWIPB component flags", 241, static_cast<std::size_t>(n * ds.sized)), in,
       flagValues);
  fillCanaries(scene.place("GMWIPB working array", 242, cells,
                           [=](Index k) { return (k - 1) / (3 * n * n) < nset; }),
               in, reals);
  scene.routineName = "GM23    I       ";
  scene.classes = {3};
  scene.records = 2;
  scene.positiveAdmits = true;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM23I(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    const auto& src = before[source];
    const auto& flags = before[source + 1];
    // Starting from the old working array means that the row and column of the flagged component,
    // skipped below, are expected to keep their canaries.
    std::vector<std::int64_t> want = before[source + 2];
    std::vector<ExpectedWarning> warnings;
    for (Index s = 1; s <= nset; ++s) {
      Index x = 0;
      for (Index c = 1; c <= n; ++c) {
        // The last positive flag wins: flags 1, 0, 2 select component 3. With none positive x
        // stays 0, which matches no component, so nothing is skipped.
        if (real(flags, vt::componentElement(1, n, 1, c, s)) > 0) x = c;
      }
      for (Index m = 1; m <= 3; ++m) {
        for (Index j = 1; j <= n; ++j) {
          if (j == x) continue;
          const Index jj = element(3, n, m, j, j, s);
          want[static_cast<std::size_t>(jj - 1)] = src[static_cast<std::size_t>(jj - 1)];
          for (Index k = j + 1; k <= n; ++k) {
            if (k == x) continue;
            const Index jk = element(3, n, m, j, k, s), kj = element(3, n, m, k, j, s);
            const double a = at(src, jk), b = at(src, kj);
            double v;
            if (a == 0 && b == 0) {
              v = 0;
            } else if (a == 0) {
              v = b;
            } else if (b == 0 || a == b) {
              v = a;
            } else {
              if (!suppressed()) {
                warnings.push_back(unsymmetricPair(
                    1, "GMWIPB(" + integerField(1, m) + ",*) BINARY PARAMETERS FOR COMPONENTS ", j,
                    k, s, a));
              }
              v = a;
            }
            // A copied value keeps its bits, a NaN's payload included.
            const std::int64_t bits = v == 0 && a == 0 && b == 0 ? 0
                                      : a == 0 ? src[static_cast<std::size_t>(kj - 1)]
                                               : src[static_cast<std::size_t>(jk - 1)];
            want[static_cast<std::size_t>(jk - 1)] = bits;
            want[static_cast<std::size_t>(kj - 1)] = bits;
          }
        }
      }
    }
    expectSameArray(after[source + 2], want, "GMWIPB working copy");
    expectWarnings(warnings, "GMWIPB");
  };
}

void build(Bytes& in, Scene& scene) {
  const int routine = in.byte() % 3;
  const ComponentCount count = pickComponentCount(in, 8);
  const Index n = count.n;
  // Eight values per pair is the widest single array among the three routines.
  const DataSets ds = pickDataSets(in, 8 * n * n);
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  scene.components(in, n);
  rh::setComponentCount(count.shown);
  // The values around 0.3 probe the usual tolerance of 1e-6: 0.3 + 2e-6 lies outside it and counts
  // as given, while 0.3 - 1e-6 lies right at the edge. Repeated 0.3 and 0 make sides that are not
  // given common.
  const Reals reals(marker, {0.3, 0.3, 0.2, 0.47, 0.5, 1.2, 0.8, 0.3 + 2e-6, 0.3 - 1e-6, 1.7, -1.5,
                             2, 3, 5, 0, 0});
  switch (routine) {
    case 0:
      buildNrtl(in, scene, n, ds, reals);
      break;
    case 1:
      buildVanLaar(in, scene, n, ds, reals);
      break;
    default:
      buildGmwipb(in, scene, n, ds, reals);
  }
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
