// Fuzz target: the pair product matrix set-up (VORAX_GM02), with the host's parameter-fetch
// service answering any switch and, now and then, leaving anything in the data-set cell.
// Records, the first-factor fill and the matrix are checked against the set-up worked through
// on the arrays as they were, with its warnings in order and one service call per data set.
#include <bit>
#include <cmath>
#include <cstring>

#include "harness.hpp"

namespace fz {
namespace {

void build(Bytes& in, Scene& scene) {
  const ComponentCount count = pickComponentCount(in, 8);
  const Index n = count.n;
  const DataSets ds = pickDataSets(in, n * n + 8 * n);
  const Index nset = ds.nset;
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  scene.components(in, n, {"H2O", "C2H6O", "CO2", "CH4"}, true);
  rh::setComponentCount(count.shown);
  std::vector<std::int64_t> switches;
  const Index scripted = in.count(0, 5);
  for (Index k = 0; k < scripted; ++k) switches.push_back(in.pick<std::int64_t>({0, 1, -1, 2}));
  const std::int64_t thereafter = in.pick<std::int64_t>({0, 1, 0, INT64_MIN});
  scene.beforeRun = [=] { rh::setParFetchSwitches(switches, thereafter); };
  if (in.oneIn(4)) rh::setParFetchDatasetOverride(in.pick<std::int64_t>({0, -5, 1, 3, INT64_MAX}));

  const Reals reals(marker, {1, 2, 0.5, 0.2, 0.3, -1, 100, 1e-300, 7.5});
  const auto perComponent = static_cast<std::size_t>(n * ds.sized);
  const auto pairs = static_cast<std::size_t>(n * n * ds.sized);
  const auto processed = [=](Index k) { return k <= n * nset; };
  const std::size_t first = scene.areas.size();
  fill(scene.place("first factor A", 211, perComponent, processed), in, reals);
  fill(scene.place("second factor B", 51, perComponent), in, reals);
  fill(scene.place("alternative second factor C", 710, perComponent), in, reals);
  fill(scene.place("fill multiplier Y", 452, perComponent), in, reals);
  fill(scene.place("fill divisor X", 416, static_cast<std::size_t>(n)), in, reals);
  fill(scene.place("GMSHXL", 212, pairs), in, reals);
  fillCanaries(
      scene.place("pair product matrix", 209, pairs, [=](Index k) { return k <= n * n * nset; }),
      in, reals);
  fillCanaries(scene.place("component records", 819, 4 * perComponent,
                           [=](Index k) { return k <= 4 * n * nset; }),
               in, reals);
  const rh::Block formulas = scene.areas[first - 2].block;

  scene.routineName = "GM02            ";
  scene.classes = {2};
  scene.records = 2;
  scene.idempotent = true;
  scene.run = [nset] { VORAX_GM02(&nset); };
  scene.check = [=](const auto& before, const auto& after) {
    std::vector<std::int64_t> A = before[first];
    const auto &B = before[first + 1], &C = before[first + 2], &Y = before[first + 3];
    const auto &X = before[first + 4], &K = before[first + 5];
    std::vector<std::int64_t> M = before[first + 6], R = before[first + 7];
    const auto cell = [](const std::vector<std::int64_t>& v, Index k) { return real(v, k); };
    const auto set = [](std::vector<std::int64_t>& v, Index k, double x) {
      v[static_cast<std::size_t>(k - 1)] = static_cast<std::int64_t>(bitsOf(x));
    };
    std::vector<ExpectedWarning> warnings;
    std::vector<Index> warnedSets;
    const double numerator = std::bit_cast<double>(std::uint64_t{0x408BF39999999999});
    for (Index s = 1; s <= nset; ++s) {
      const std::size_t call = static_cast<std::size_t>(s - 1);
      const std::int64_t sw = call < switches.size() ? switches[call] : thereafter;
      const bool alternative = sw != 0;
      const auto c = [&](Index i) { return vt::componentElement(1, n, 1, i, s); };
      const auto r = [&](Index k, Index i) { return vt::componentElement(4, n, k, i, s); };
      for (Index i = 1; i <= n; ++i) {
        // Record cells 1 to 3: component i's own formula cells as reals, in every data set.
        for (Index k = 1; k <= 3; ++k) {
          set(R, r(k, i),
              static_cast<double>(formulas.integer(vt::componentElement(3, n, k, i, 1))));
        }
        R[static_cast<std::size_t>(r(4, i) - 1)] = C[static_cast<std::size_t>(c(i) - 1)];
        if (alternative && std::fabs(cell(C, c(i))) == marker &&
            std::fabs(cell(B, c(i))) != marker) {
          R[static_cast<std::size_t>(r(4, i) - 1)] = B[static_cast<std::size_t>(c(i) - 1)];
        }
        if (cell(A, c(i)) == marker && cell(X, i) != marker && cell(Y, c(i)) != marker) {
          set(A, c(i), (numerator / cell(X, i) + 5.7) * cell(Y, c(i)));
        }
      }
      const auto second = [&](Index i) { return alternative ? cell(R, r(4, i)) : cell(B, c(i)); };
      const auto usable = [&](Index i) {
        return cell(A, c(i)) != marker &&
               (alternative ? std::fabs(second(i)) != marker : second(i) != marker);
      };
      const auto m = [&](Index i, Index j) { return vt::pairIndex(n, i, j, s); };
      bool nonZero = false;
      for (Index i = 1; i <= n; ++i) {
        if (!usable(i)) continue;
        const double U = cell(A, c(i)) * second(i);
        set(M, m(i, i), U * U);
        for (Index j = i + 1; j <= n; ++j) {
          if (!usable(j)) continue;
          const double a = cell(K, m(i, j)), b = cell(K, m(j, i));
          double k = a;
          if (a == 0) {
            k = b;
          } else if (b != 0 && b != a && !suppressed()) {
            warnings.push_back(
                unsymmetricPair(1, "GMSHXL BINARY PARAMETERS FOR COMPONENTS ", i, j, s, a));
            warnedSets.push_back(s);
          }
          if (k != 0) nonZero = true;
          const double v = ((cell(A, c(j)) * U) * second(j)) * (1 - k);
          set(M, m(i, j), v);
          set(M, m(j, i), v);
        }
      }
      if (!nonZero && n >= 1) set(M, m(1, 1), 0.0);
    }
    for (std::size_t k = 0; k < A.size(); ++k) {
      expectReal(after[first], static_cast<Index>(k) + 1, real(A, static_cast<Index>(k) + 1),
                 "first factor");
    }
    for (std::size_t k = 0; k < M.size(); ++k) {
      expectReal(after[first + 6], static_cast<Index>(k) + 1, real(M, static_cast<Index>(k) + 1),
                 "pair product matrix");
    }
    for (std::size_t k = 0; k < R.size(); ++k) {
      expectReal(after[first + 7], static_cast<Index>(k) + 1, real(R, static_cast<Index>(k) + 1),
                 "component record");
    }
    expectWarnings(warnings, "GM02");
    // One fetch per data set, each handed data set s and the control values 1, 0, 0, 0.
    const auto& fetches = rh::parFetchCalls();
    FZ_CHECK(static_cast<Index>(fetches.size()) == (nset < 1 ? 0 : nset),
             "GM02: not one parameter fetch per data set");
    for (std::size_t k = 0; k < fetches.size(); ++k) {
      const rh::ParFetchCall& f = fetches[k];
      FZ_CHECK(f.datasetCell == static_cast<Index>(k) + 1 && f.name == "GMXS    H       " &&
                   f.ctl1 == 1 && f.ctl2 == 0 && f.ctl3 == 0 && f.one == 1 && f.ctl4 == 0,
               "GM02: a parameter fetch with other arguments");
    }
    // The fetch of a data set comes before any other work on it.
    Index fetched = 0;
    std::size_t gate = 0;
    for (const rh::ServiceCall& service : rh::serviceCalls()) {
      if (service.service == "HOST_PARFETCH") ++fetched;
      if (service.service == "HOST_MSGCHECK") {
        FZ_CHECK(fetched == warnedSets[gate++], "GM02: a warning before its data set's fetch");
      }
    }
  };
}

}  // namespace
}  // namespace fz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fz::fuzzOne(data, size, fz::build);
  return 0;
}
