#include "models/reconciled.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "reading/numbers.hpp"

namespace vorax::cli::models {

std::string id(const Problem& p, Index i) {
  return p.components[static_cast<std::size_t>(i - 1)].id;
}

std::pair<std::string, std::string> distinct(const RunFacts& run, double x, double y) {
  std::string a = run.number(x);
  std::string b = run.number(y);
  if (a == b && std::bit_cast<std::int64_t>(x) != std::bit_cast<std::int64_t>(y)) {
    a = formatReal(x);
    b = formatReal(y);
  }
  return {a, b};
}

const SideRule kZeroNotGiven{.firstNotGiven = [](double x, double) { return x == 0; },
                             .secondNotGiven = [](double x, double) { return x == 0; },
                             .what = "exactly 0"};

const SideRule kNearPoint3NotGiven{
    .firstNotGiven = [](double x, double t) { return !(std::fabs(x - 0.3) > t); },
    .secondNotGiven = [](double x, double t) { return std::fabs(x - 0.3) <= t; },
    .what = "within the symmetry tolerance of 0.3"};

Outcome reconcile(const SideRule& rule, double first, double second, double tolerance) {
  if (rule.firstNotGiven(first, tolerance)) {
    return rule.secondNotGiven(second, tolerance) ? Outcome::NeitherGiven : Outcome::FirstFilled;
  }
  if (rule.secondNotGiven(second, tolerance)) return Outcome::SecondFilled;
  return first == second ? Outcome::Equal : Outcome::Conflict;
}

void noteSides(ModelNotes& m, const RoutineSpec& r) {
  const ArraySpec& a = r.arrays.front();
  const std::vector<Reconciled>& values = *r.rules->sides;
  const Problem& p = m.problem();
  const GivenValues* found = m.given(a);
  if (found == nullptr || found->count == 0) return;
  const GivenValues& g = *found;
  const Index n = static_cast<Index>(p.components.size());
  const Dims d = p.dims();
  auto pairName = [&](Index i, Index j) { return "pair (" + id(p, i) + ", " + id(p, j) + ")"; };
  auto inSet = [&](Index s) {
    return p.datasets > 1 ? " of data set " + std::to_string(s) : std::string();
  };
  const std::string routine(r.name);
  const double tolerance = p.host.tolerance;
  for (const Reconciled& rv : values) {
    const std::string name = valueName(a, rv.value);
    auto what = [&](double x) {
      return std::isnan(x) ? std::string("not a number") : std::string(rv.rule->what);
    };
    for (Index ds = 1; ds <= p.datasets; ++ds) {
      for (Index i = 1; i < n; ++i) {
        for (Index j = i + 1; j <= n; ++j) {
          const Index ea = elementOf(a, d, {.s = ds, .i = i, .j = j, .v = rv.value});
          const Index eb = elementOf(a, d, {.s = ds, .i = j, .j = i, .v = rv.value});
          if (!g.has(ea) || !g.has(eb)) continue;
          const double x = g.at(ea);
          const double y = g.at(eb);
          const Outcome o = reconcile(*rv.rule, x, y, tolerance);
          if (o == Outcome::FirstFilled || o == Outcome::SecondFilled) {
            const bool firstOff = o == Outcome::FirstFilled;
            const Index ri = firstOff ? i : j;  // the side replaced
            const Index rj = firstOff ? j : i;
            const double off = firstOff ? x : y;
            m.atPair(a, {.s = ds, .i = ri, .j = rj, .v = rv.value}, kNoteNotGiven,
                     name + " " + formatReal(off) + " of " + pairName(ri, rj) + inSet(ds) + " is " +
                         what(off) + ", which " + routine + " counts as not given" +
                         (std::isnan(off) ? " on the side whose first component comes first" : "") +
                         ": it replaces it with " + formatReal(firstOff ? y : x) +
                         ", the value of " + pairName(rj, ri));
          } else if (o == Outcome::Conflict) {
            m.atPair(a, {.s = ds, .i = j, .j = i, .v = rv.value}, kNoteBothSides,
                     pairName(i, j) + " gives " + name + " " + formatReal(x) + " and " +
                         pairName(j, i) + " gives " + formatReal(y) + inSet(ds) + ": " + routine +
                         " keeps " + formatReal(x) +
                         " on both sides (the side whose first component comes first in the "
                         "list) and warns");
          }
        }
      }
    }
  }
}

std::vector<Explanation> explainConflicts(const RunFacts& run) {
  const RoutineSpec& r = run.routine();
  const Problem& p = run.problem();
  const Dims d = run.dims();
  struct Found {
    Index s, v, i, j;
    Explanation e;
  };
  std::vector<Found> found;
  // The tables' order: data set, array, value shown.
  for (Index s = 1; s <= d.nset; ++s) {
    for (const ArraySpec& a : r.arrays) {
      if (a.show == Show::Never || a.layout != Layout::Pair) continue;
      if (a.rule != Rule::Symmetric && a.rule != Rule::WorkingCopy) continue;
      const ArraySpec* src = &a;
      if (a.rule == Rule::WorkingCopy) {
        src = nullptr;
        for (const ArraySpec& b : r.arrays) {
          if (b.slot == a.sourceSlot) src = &b;
        }
        if (src == nullptr) continue;
      }
      for (int v : a.shownValues) {
        const std::string value = run.shownValue(a, v);
        const int table = run.table(a, s, v);
        if (table < 0) continue;
        for (Index i = 1; i <= d.n; ++i) {
          for (Index j = i + 1; j <= d.n; ++j) {
            if (!run.kept(a, {.s = s, .i = i, .j = j, .v = v})) continue;
            const double x = run.before(*src, {.s = s, .i = i, .j = j, .v = v});
            const double y = run.before(*src, {.s = s, .i = j, .j = i, .v = v});
            const auto [xs, ys] = distinct(run, x, y);
            std::string text = "vorax: " + value + " of the pair " + id(p, i) + "-" + id(p, j) +
                               ", data set " + std::to_string(s) + ": (" + id(p, i) + ", " +
                               id(p, j) + ") holds " + xs + ", (" + id(p, j) + ", " + id(p, i) +
                               ") holds " + ys +
                               "; both sides are given and differ, so the routine keeps " + xs +
                               ", the first side's value, on both sides";
            if (a.rule == Rule::WorkingCopy)
              text += " of the working array (the source is unchanged)";
            found.push_back({s, v, i, j, {text, table, i - 1, j - 1}});
          }
        }
      }
    }
  }
  if (r.warnsPairByPair) {
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
      return std::tie(a.s, a.i, a.j, a.v) < std::tie(b.s, b.i, b.j, b.v);
    });
  }
  std::vector<Explanation> out;
  for (Found& f : found) out.push_back(std::move(f.e));
  return out;
}

}  // namespace vorax::cli::models
