// Fuzz target: the group size set-ups of the UNIFAC-type models, with the alkyl-chain
// correction (VORAX_GM11PS, VORAX_GM11VT) and with the volume exponent (VORAX_GM13G,
// VORAX_GM13L). Checked on every input: missing counts reset to 0 and only those; the total
// count, the fractions, and the sums of every component without alkyl groups (or all components,
// for the exponent routines) as the published sums in group order; l and K, the powers and the
// logarithms from the sums, written exactly when the sums are usable; the slots among the
// routines' own that belong to others, untouched.
#include <algorithm>
#include <cmath>

#include "harness.hpp"

namespace fz {
namespace {

// Turns fuzzer bytes into inputs for one of four group set-up routines and recomputes what the
// routine should leave behind. build picks the routine, the sizes and the marker, places the areas
// at that routine's slots, and gives the scene two closures: run, which calls the routine, and
// check, which walks the data sets and components. Both check closures use checkSkeleton for
// counts, total and fractions, then use the sums it returns to judge the values derived from them.
// Areas are known by the index they had when placed, so before[N] and after[N] are one array on
// either side of the run.
enum class Routine { PS, VT, G, L };

// The published UNIFAC volumes of C, CH, CH2 and CH3.
constexpr double kAlkylVolumes[] = {0.2195, 0.4469, 0.6744, 0.9011};

// The tolerance is absolute and tied to the value pool in build: 0.6744 + 1e-5 lies right at its
// edge, while 0.9011 - 2e-5 lies outside and counts as an ordinary group.
bool alkyl(double R) {
  for (double v : kAlkylVolumes) {
    if (std::fabs(R - v) <= 1e-05) return true;
  }
  return false;
}

// Turns component, group and data set numbers into cell numbers counted from 1. build passes the
// group count clamped at 0, so loops up to groups do not run when the count shown to the routine
// is negative.
struct Layout {
  Index n, groups, nset;
  Index component(Index j, Index s) const { return vt::componentElement(1, n, 1, j, s); }
  Index group(Index k, Index j, Index s) const { return vt::componentElement(groups, n, k, j, s); }
  Index parameter(Index k, Index s) const { return vt::groupElement(groups, k, s); }
};

// What every group size set-up does before its own finish: counts, total, fractions and the
// plain sums. `corrected` says whether a component's alkyl groups may be scaled, in which case
// its sums are not checked here.
struct Sums {
  // T counts a group even when its R or Q is missing, while r and q leave that group out, so the
  // three may cover different groups.
  double T, r, q;
};
// Works the sums out from the counts as they were before the run and in ascending group order,
// since floating-point addition in another order may round differently. Q is null for the routine
// that has no Q area, and q then stays 0.
Sums checkSkeleton(const Layout& g, double marker, Index j, Index s,
                   const std::vector<std::int64_t>& Nbefore, const std::vector<std::int64_t>& N,
                   const std::vector<std::int64_t>& X, const std::vector<std::int64_t>& T,
                   const std::vector<std::int64_t>* R, const std::vector<std::int64_t>* Q) {
  Sums sums{0, 0, 0};
  for (Index k = 1; k <= g.groups; ++k) {
    const Index e = g.group(k, j, s);
    const double count = real(Nbefore, e);
    // A count is missing at either sign of the marker and at anything larger in magnitude. A NaN
    // fails this comparison, so it is expected to be kept.
    if (std::fabs(count) >= marker) {
      expectCell(N, e, 0, "a missing group count is reset to 0");
      continue;
    }
    expectCell(N, e, Nbefore[static_cast<std::size_t>(e - 1)], "a group count is kept");
    // Leaving here keeps R and Q out of it for an absent group: 0 times a NaN or an infinity would
    // turn the sum into NaN.
    if (count == 0) continue;
    sums.T = sums.T + count;
    if (R && real(*R, g.parameter(k, s)) != marker) {
      sums.r = sums.r + real(*R, g.parameter(k, s)) * count;
    }
    if (Q && real(*Q, g.parameter(k, s)) != marker) {
      sums.q = sums.q + real(*Q, g.parameter(k, s)) * count;
    }
  }
  expectReal(T, g.component(j, s), sums.T, "total group count");
  // Counts of 1 and 3 give T = 4 and F = 0.25, hence fractions 0.25 and 0.75. The total can also
  // be 0 with groups present, as 1 and -1 cancel, and then each fraction is expected to be 0
  // instead of a division by zero.
  const double F = sums.T != 0 ? 1 / sums.T : 0;
  for (Index k = 1; k <= g.groups; ++k) {
    // The count is read after the run, so a missing one enters as the 0 it was reset to and not as
    // the marker.
    expectReal(X, g.group(k, j, s), real(N, g.group(k, j, s)) * F, "group fraction");
  }
  return sums;
}

void keep(const std::vector<std::int64_t>& before, const std::vector<std::int64_t>& after, Index k,
          const std::string& what) {
  expectCell(after, k, before[static_cast<std::size_t>(k - 1)], what);
}

void build(Bytes& in, Scene& scene) {
  const Routine routine = in.pick<Routine>({Routine::PS, Routine::VT, Routine::G, Routine::L});
  const ComponentCount count = pickComponentCount(in, 6);
  const Index n = count.n;
  const Index groups = in.oneIn(16) ? in.pick<Index>({0, -1}) : in.count(1, 8);
  // A group count of -1 must not reach the area sizes: cast to std::size_t it would become a huge
  // number.
  const Index width = std::max<Index>(groups, 0);
  const DataSets ds = pickDataSets(in, n * (width + 10));
  const Index nset = ds.nset;
  const double marker = pickMarker(in);
  rh::setMarker(marker);
  rh::setComponentCount(count.shown);
  rh::setGroupCount(groups);
  const Layout g{n, width, nset};
  // Only a group count of exactly 0 stops the work. With -1 the components are still checked, with
  // no groups to add up: total and sums are expected to be 0, and l, K and the logarithms to keep
  // their old cells.
  const bool works = groups != 0 && nset >= 1;

  const Reals values(marker, {0.2195, 0.4469, 0.6744, 0.9011, 0.6744 + 1e-5, 0.9011 - 2e-5, 1.2,
                              0.848, 0.54, 1.4311, 2, 8, 1e-300});
  const Reals counts(marker, {0, 0, 1, 2, 3, 4, 6, 100, 300, 0.5, -1});
  const auto perComponent = static_cast<std::size_t>(n * ds.sized);
  const auto perGroup = static_cast<std::size_t>(width * ds.sized);
  const auto perComponentGroup = static_cast<std::size_t>(width * n * ds.sized);
  const auto component = [=](Index k) { return works && k <= n * nset; };
  const auto componentGroup = [=](Index k) { return works && k <= width * n * nset; };
  // The index is taken before place adds the area, so it is the new area's own position. Output
  // areas get canaries, and mayWrite tells which of their cells the routine may change.
  const auto area = [&](const std::string& name, Index slot, std::size_t cells, const Reals& r,
                        std::function<bool(Index)> mayWrite, bool canaries) {
    const std::size_t index = scene.areas.size();
    const rh::Block b = scene.place(name, slot, cells, std::move(mayWrite));
    if (canaries) {
      fillCanaries(b, in, r);
    } else {
      fill(b, in, r);
    }
    return index;
  };

  if (routine == Routine::PS || routine == Routine::VT) {
    // Both routines lay out their nine areas in the same order, so one base and fixed offsets
    // serve the two: R is slot 530 for PS and 1561 for VT.
    const Index base = routine == Routine::PS ? 528 : 1559;
    const std::size_t Q = area("Q", base, perGroup, values, {}, false);
    const std::size_t q = area("q", base + 1, perComponent, values, component, true);
    const std::size_t R = area("R", base + 2, perGroup, values, {}, false);
    const std::size_t r = area("r", base + 3, perComponent, values, component, true);
    const std::size_t T = area("T", base + 4, perComponent, values, component, true);
    const std::size_t X = area("X", base + 5, perComponentGroup, values, componentGroup, true);
    // The counts are input and output at once: they need real values to add up, and write
    // permission for the reset of missing ones.
    const std::size_t N = area("N", base + 6, perComponentGroup, counts, componentGroup, false);
    const std::size_t K = area("K", base + 7, perComponent, values, component, true);
    const std::size_t l = area("l", base + 8, perComponent, values, component, true);
    const Reals atomicNumbers(marker, {0, 6, 6, 1, 1, 7, 9, 17, 35, 53, 6.00001, 8, 1.00002});
    const Reals atoms(marker, {1, 2, 4, 6, 8, 14, 100, 300, 250, 0});
    area("atomic numbers", 3, 10 * perComponent, atomicNumbers, {}, false);
    area("atom counts", 308, 10 * perComponent, atoms, {}, false);
    scene.idempotent = true;
    // Each lambda has a type of its own, so both arms are wrapped in std::function to give the
    // conditional a common type.
    scene.run = routine == Routine::PS ? std::function<void()>([nset] { VORAX_GM11PS(&nset); })
                                       : std::function<void()>([nset] { VORAX_GM11VT(&nset); });
    scene.check = [=](const auto& before, const auto& after) {
      if (!works) return;
      for (Index s = 1; s <= nset; ++s) {
        for (Index j = 1; j <= n; ++j) {
          const Sums sums = checkSkeleton(g, marker, j, s, before[N], after[N], after[X], after[T],
                                          &after[R], &after[Q]);
          bool anyAlkyl = false;
          // One alkyl group with a nonzero count is enough to exempt the component's r and q from
          // comparison with the plain sums.
          for (Index k = 1; k <= g.groups; ++k) {
            const double count = real(after[N], g.group(k, j, s));
            anyAlkyl = anyAlkyl || (count != 0 && alkyl(real(after[R], g.parameter(k, s))));
          }
          const Index c = g.component(j, s);
          if (!anyAlkyl) {
            expectReal(after[r], c, sums.r, "r without alkyl groups");
            expectReal(after[q], c, sums.q, "q without alkyl groups");
          }
          // Taken from the routine's own output and not from sums, so that l and K are checked for
          // components with alkyl groups too.
          const double rj = real(after[r], c), qj = real(after[q], c);
          if (rj < marker && qj < marker && rj > 0 && qj > 0) {
            // With r = 2 and q = 1, l is 5 + 1 - 2 = 4 and K is 4 + ln 2 + 5 ln 0.5, about 1.227.
            const double lj = (rj - qj) * 5 + 1 - rj;
            expectReal(after[l], c, lj, "l");
            expectReal(after[K], c, lj + std::log(rj) + 5 * qj * std::log(qj / rj), "K");
          } else {
            keep(before[l], after[l], c, "l of unusable sums");
            keep(before[K], after[K], c, "K of unusable sums");
          }
        }
      }
    };
    return;
  }

  const bool G = routine == Routine::G;
  const std::size_t R = area("R", G ? 495 : 484, perGroup, values, {}, false);
  // The 0 is only a placeholder and would address R, the first area placed. Q, rPower, q,
  // scaledLnR and lnQ may therefore be used only where G is true.
  const std::size_t Q = G ? area("Q", 496, perGroup, values, {}, false) : 0;
  const std::size_t r = area("r", G ? 497 : 486, perComponent, values, component, true);
  const std::size_t rPower = G ? area("r^0.75", 498, perComponent, values, component, true) : 0;
  const std::size_t q = G ? area("q", 499, perComponent, values, component, true) : 0;
  const std::size_t X = area("X", G ? 500 : 488, perComponentGroup, values, componentGroup, true);
  const std::size_t T = area("T", G ? 501 : 489, perComponent, values, component, true);
  const std::size_t N = area("N", G ? 502 : 490, perComponentGroup, counts, componentGroup, false);
  const std::size_t lnR =
      area(G ? "ln r" : "ln r^(2/3)", G ? 504 : 492, perComponent, values, component, true);
  const std::size_t scaledLnR =
      G ? area("0.75 ln r", 505, perComponent, values, component, true) : 0;
  const std::size_t lnQ = G ? area("ln q", 506, perComponent, values, component, true) : 0;
  // Slots among the routine's own that belong to others.
  for (Index slot : G ? std::vector<Index>{503} : std::vector<Index>{485, 487, 491}) {
    area("slot " + std::to_string(slot), slot, perComponent, values, {}, true);
  }
  scene.idempotent = true;
  scene.run = G ? std::function<void()>([nset] { VORAX_GM13G(&nset); })
                : std::function<void()>([nset] { VORAX_GM13L(&nset); });
  scene.check = [=](const auto& before, const auto& after) {
    if (!works) return;
    for (Index s = 1; s <= nset; ++s) {
      for (Index j = 1; j <= n; ++j) {
        const Sums sums = checkSkeleton(g, marker, j, s, before[N], after[N], after[X], after[T],
                                        &after[R], G ? &after[Q] : nullptr);
        const Index c = g.component(j, s);
        const bool usable = sums.r < marker && sums.r > 0;
        if (G) {
          expectReal(after[r], c, sums.r, "r");
          expectReal(after[q], c, sums.q, "q");
          // An unusable r gives a power of 0, whereas the logarithms below are then not written at
          // all.
          expectReal(after[rPower], c, usable ? std::pow(sums.r, 0.75) : 0.0, "r^0.75");
          if (usable) {
            expectReal(after[lnR], c, std::log(sums.r), "ln r");
            expectReal(after[scaledLnR], c, 0.75 * std::log(sums.r), "0.75 ln r");
          } else {
            keep(before[lnR], after[lnR], c, "ln r of an unusable r");
            keep(before[scaledLnR], after[scaledLnR], c, "0.75 ln r of an unusable r");
          }
          // ln q depends on r as well: a good q beside an unusable r leaves the old cell in place.
          if (usable && sums.q < marker && sums.q > 0) {
            expectReal(after[lnQ], c, std::log(sums.q), "ln q");
          } else {
            keep(before[lnQ], after[lnQ], c, "ln q of an unusable q");
          }
        } else if (usable) {
          // The power takes the place of r in the same area, so a plain sum of 8 is stored as
          // about 4 and its logarithm as about 1.386. The sum is rebuilt from R and N on each run,
          // so a repeated run does not raise it twice.
          const double P = std::pow(sums.r, 0.6666666666666666);
          expectReal(after[r], c, P, "r^(2/3)");
          expectReal(after[lnR], c, std::log(P), "ln r^(2/3)");
        } else {
          expectReal(after[r], c, sums.r, "r");
          keep(before[lnR], after[lnR], c, "ln r^(2/3) of an unusable r");
        }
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
