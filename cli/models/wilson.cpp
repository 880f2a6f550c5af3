// Wilson set-up (VORAX_GM03I): a coefficient order per pair, a no-interaction flag per component,
// and warnings where ln A of a pair is exceptionally large ten kelvin outside its temperature
// range, or where no pair of a data set has a non-zero coefficient.
#include <cmath>

#include "models/arrays.hpp"
#include "models/coefficients.hpp"
#include "models/models.hpp"
#include "models/reconciled.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

const std::vector<std::string_view> kValues = {"a", "b", "c", "d", "tlower", "tupper", "e"};

// Temperatures at which the Wilson set-up checks ln A of a pair: ten kelvin outside the pair's
// range, with fall-backs of 0 and 100 degrees Celsius when the shifted bound leaves (0, 600) K.
struct WilsonCheck {
  double t;
  bool fallBack;
  double lnA;
};

WilsonCheck wilsonCheck(const double* v, bool lower) {
  double t = lower ? v[4] - 10 : v[5] + 10;
  bool fallBack = false;
  if (lower && t <= 0) {
    t = 273.15;
    fallBack = true;
  } else if (!lower && t >= 600) {
    t = 373.15;
    fallBack = true;
  }
  const double lnA = (((v[0] + v[2] * std::log(t)) + v[1] / t) + v[3] * t) + v[6] / (t * t);
  return {t, fallBack, lnA};
}

void notes(ModelNotes& m, const RoutineSpec& r) { noteAllZero(m, r, r.arrays.front()); }

// A range with one end only: the other end is 0.
void entryNotes(const EntryValues& given, const EntryNote& note) {
  bool lower = false;
  bool upper = false;
  for (const auto& [v, x] : given) {
    lower = lower || v == 5;
    upper = upper || v == 6;
  }
  if (lower == upper) return;
  if (lower) {
    note(5, kNoteOneBound,
         "tlower is given without tupper: VORAX_GM03I takes tupper as 0 and makes the upper "
         "check of ln A at 10 K (tupper + 10)");
  } else {
    note(6, kNoteOneBound,
         "tupper is given without tlower: VORAX_GM03I takes tlower as 0 and makes the lower "
         "check of ln A at 273.15 K (the fall-back when tlower - 10 is not above 0)");
  }
}

// The warnings come where |ln A| exceeds 10 at either check temperature, and when a data set
// has no non-zero coefficient at all.
std::vector<Explanation> explain(const RunFacts& run) {
  std::vector<Explanation> out;
  const RoutineSpec& r = run.routine();
  const Problem& p = run.problem();
  const Dims d = run.dims();
  const ArraySpec& w = r.arrays[0];
  const ArraySpec& order = r.arrays[1];
  auto num = [&](double x) { return run.number(x); };
  for (Index s = 1; s <= d.nset; ++s) {
    bool allZero = true;
    const int table = run.table(order, s, 1);
    for (Index i = 1; i <= d.n; ++i) {
      for (Index j = 1; j <= d.n; ++j) {
        if (i == j) continue;
        double v[7];
        for (int c = 0; c < 7; ++c) v[c] = run.before(w, {.s = s, .i = i, .j = j, .v = c + 1});
        for (int c : {0, 1, 2, 3, 6}) {
          if (v[c] != 0) allZero = false;
        }
        const WilsonCheck lo = wilsonCheck(v, true);
        const WilsonCheck hi = wilsonCheck(v, false);
        const double tl = v[4] - 10;
        const double tu = v[5] + 10;
        const std::string lower =
            lo.fallBack ? num(lo.t) + " K (Tl - 10 = " + num(tl) + " K is not above 0 K)"
                        : "Tl - 10 = " + num(lo.t) + " K";
        const std::string upper =
            hi.fallBack ? num(hi.t) + " K (Tu + 10 = " + num(tu) + " K is 600 K or more)"
                        : "Tu + 10 = " + num(hi.t) + " K";
        // Each warning names the check that drew it first, then the other one.
        const std::string pair = "vorax: ln A of (" + id(p, i) + ", " + id(p, j) + "), data set " +
                                 std::to_string(s) + ", is ";
        const std::string atLower = num(lo.lnA) + " at " + lower;
        const std::string atUpper = num(hi.lnA) + " at " + upper;
        const std::string limit = "; the routine warns where |ln A| > 10";
        if (std::fabs(lo.lnA) > 10) {
          out.push_back(
              {pair + atLower + " (the lower check) and " + atUpper + limit, table, i - 1, j - 1});
        }
        if (std::fabs(hi.lnA) > 10) {
          out.push_back(
              {pair + atUpper + " (the upper check) and " + atLower + limit, table, i - 1, j - 1});
        }
      }
    }
    if (allZero && p.host.suppressionSwitch != 100)
      out.push_back({allZeroText(p, r, s), table, -1, -1});
  }
  return out;
}

const ModelRules kRules{.notes = notes, .entryNotes = entryNotes, .explain = explain};

}  // namespace

RoutineSpec wilson() {
  return {.name = "VORAX_GM03I",
          .code = "GM03I",
          .title = "Wilson set-up",
          .section = "wilson",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = {pairInput(VORAX_GM03I_PARAMETERS_SLOT, "Wilson parameters", 7, kValues),
                     coefficientOrder(VORAX_GM03I_ORDERS_SLOT),
                     componentFlag(VORAX_GM03I_FLAGS_SLOT, "no-interaction flag")},
          .rules = &kRules};
}

}  // namespace vorax::cli::models
