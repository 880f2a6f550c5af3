#include "models/reconciled.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

#include "core/numbers.hpp"
#include "models/records.hpp"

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

const SideRule kZeroFilledFirst{.firstNotGiven = [](double x, double) { return x == 0; },
                                .secondNotGiven = [](double x, double) { return x == 0; },
                                .what = "exactly 0",
                                .fillsFirst = true};

const SideRule kNearPoint3NotGiven{
    .firstNotGiven = [](double x, double t) { return !(std::fabs(x - kAlphaNotGiven) > t); },
    .secondNotGiven = [](double x, double t) { return std::fabs(x - kAlphaNotGiven) <= t; },
    .what = "within the symmetry tolerance of 0.3"};

Outcome reconcile(const SideRule& rule, double first, double second, double tolerance) {
  if (rule.fillsFirst) {
    const bool firstOff = rule.firstNotGiven(first, tolerance);
    const bool secondOff = rule.secondNotGiven(second, tolerance);
    if (firstOff && secondOff) return Outcome::Equal;
    // The side filled holds the other's value, and the two are then compared: only a value
    // that is not a number differs from itself.
    const double filled = firstOff ? second : first;
    if (firstOff || secondOff) {
      if (!(filled == filled)) return Outcome::FilledConflict;
      return firstOff ? Outcome::FirstFilled : Outcome::SecondFilled;
    }
    return first == second ? Outcome::Equal : Outcome::Conflict;
  }
  if (rule.firstNotGiven(first, tolerance)) {
    return rule.secondNotGiven(second, tolerance) ? Outcome::NeitherGiven : Outcome::FirstFilled;
  }
  if (rule.secondNotGiven(second, tolerance)) return Outcome::SecondFilled;
  return first == second ? Outcome::Equal : Outcome::Conflict;
}

namespace {

// The notes of noteSides: a side given as one not given, and two sides in conflict; with how
// the pair's two sides were given.
enum SidesForm { kFormNotGiven, kFormConflict, kFormFilledConflict };
constexpr int kFirstGiven = 1 << 4;
constexpr int kSecondGiven = 1 << 5;

}  // namespace

void noteSides(ModelNotes& m, const RoutineSpec& r) {
  const ArraySpec& a = r.arrays.front();
  const std::vector<Reconciled>& values = *r.rules->sides;
  const Problem& p = m.problem();
  const GivenValues* found = m.given(a);
  if (found == nullptr || found->count == 0) return;
  const GivenValues& g = *found;
  const Index n = static_cast<Index>(p.components.size());
  const Dims d = p.dims();
  const double tolerance = p.host.tolerance;
  for (const Reconciled& rv : values) {
    // What the host holds where the file gives nothing.
    double held = a.fill == Fill::Marker ? p.host.marker : 0.0;
    for (const ValueDefault& vd : a.valueDefaults) {
      if (vd.value == rv.value) held = vd.x;
    }
    // A pair array's element steps evenly with either component: from (i, j) to (i, j + 1) by
    // one stride, from (j, i) to (j + 1, i) by another.
    const Index byFirst = elementOf(a, d, {.s = 1, .i = 2, .j = 1, .v = rv.value}) -
                          elementOf(a, d, {.s = 1, .i = 1, .j = 1, .v = rv.value});
    const Index bySecond = elementOf(a, d, {.s = 1, .i = 1, .j = 2, .v = rv.value}) -
                           elementOf(a, d, {.s = 1, .i = 1, .j = 1, .v = rv.value});
    for (Index ds = 1; ds <= p.datasets; ++ds) {
      for (Index i = 1; i < n; ++i) {
        Index ea = elementOf(a, d, {.s = ds, .i = i, .j = i + 1, .v = rv.value});
        Index eb = elementOf(a, d, {.s = ds, .i = i + 1, .j = i, .v = rv.value});
        for (Index j = i + 1; j <= n; ++j, ea += bySecond, eb += byFirst) {
          const bool xGiven = g.has(ea);
          const bool yGiven = g.has(eb);
          if (!xGiven && !yGiven) continue;
          const double x = xGiven ? g.at(ea) : held;
          const double y = yGiven ? g.at(eb) : held;
          const int given = (xGiven ? kFirstGiven : 0) | (yGiven ? kSecondGiven : 0);
          const CellAddress first{.s = ds, .i = i, .j = j, .v = rv.value};
          const CellAddress second{.s = ds, .i = j, .j = i, .v = rv.value};
          switch (reconcile(*rv.rule, x, y, tolerance)) {
            case Outcome::FirstFilled:
            case Outcome::SecondFilled: {
              // Noted only where the file gives both sides: one side left out is expected.
              if (!xGiven || !yGiven) break;
              const bool firstOff = reconcile(*rv.rule, x, y, tolerance) == Outcome::FirstFilled;
              // At the side replaced: its value, then the value that replaces it.
              m.atPair(a, firstOff ? first : second,
                       {.kind = kNoteNotGiven,
                        .form = kFormNotGiven | given,
                        .x = firstOff ? x : y,
                        .y = firstOff ? y : x});
              break;
            }
            case Outcome::Conflict:
              m.atPair(a, yGiven ? second : first,
                       {.kind = kNoteBothSides, .form = kFormConflict | given, .x = x, .y = y});
              break;
            case Outcome::FilledConflict:
              m.atPair(
                  a, rv.rule->firstNotGiven(x, tolerance) ? second : first,
                  {.kind = kNoteBothSides, .form = kFormFilledConflict | given, .x = x, .y = y});
              break;
            case Outcome::NeitherGiven:
            case Outcome::Equal:
              break;
          }
        }
      }
    }
  }
}

std::string sidesNoteText(const Problem& p, const RoutineSpec& r, const ArraySpec& a,
                          const CellAddress& at, const PairNote& note) {
  const std::string name = valueName(a, at.v);
  const SideRule* rule = nullptr;
  for (const Reconciled& rv : *r.rules->sides) {
    if (rv.value == at.v) rule = rv.rule;
  }
  auto pairName = [&](Index i, Index j) { return "pair (" + id(p, i) + ", " + id(p, j) + ")"; };
  const std::string inSet = p.datasets > 1 ? " of data set " + std::to_string(at.s) : std::string();
  const std::string routine(r.name);
  // The pair's first side (i, j) and its second (j, i), i coming first in the list.
  const Index i = std::min(at.i, at.j);
  const Index j = std::max(at.i, at.j);
  const bool xGiven = (note.form & kFirstGiven) != 0;
  const bool yGiven = (note.form & kSecondGiven) != 0;
  const double x = note.x;
  const double y = note.y;
  // How pair (k, l) holds the value, in a note.
  auto holds = [&](Index k, Index l, bool given, double z) {
    return pairName(k, l) + (given ? " gives " + name + " " : " leaves " + name + " at ") +
           formatReal(z);
  };
  switch (note.form & 0xF) {
    case kFormNotGiven: {
      // x is the side replaced, at (at.i, at.j); y the other side's value, which replaces it.
      const std::string what = std::isnan(x) ? std::string("not a number") : rule->what;
      return name + " " + formatReal(x) + " of " + pairName(at.i, at.j) + inSet + " is " + what +
             ", which " + routine + " counts as not given" +
             (std::isnan(x) ? " on the side whose first component comes first" : "") +
             ": it replaces it with " + formatReal(y) + ", the value of " + pairName(at.j, at.i);
    }
    case kFormConflict:
      return holds(i, j, xGiven, x) + " and " + pairName(j, i) + " gives " + formatReal(y) + inSet +
             ": " + routine + " keeps " + formatReal(x) +
             " on both sides (the side whose first component comes first in the list) and warns";
    default: {
      const bool firstOff = at.i == j;  // noted at the second side: the first was filled
      return holds(i, j, xGiven, x) + " and " + holds(j, i, yGiven, y) + inSet + ": " + routine +
             " fills the side that is " + rule->what + " with " + formatReal(firstOff ? y : x) +
             ", which never equals itself, and warns";
    }
  }
}

namespace {

// vorax's words on a conflict of value v of pair (i, j), data set s, whose sides held x and y.
std::string conflictText(const RunFacts& run, const std::string& value, Index s, Index i, Index j,
                         double x, double y, Outcome o) {
  const Problem& p = run.problem();
  const auto [xs, ys] = distinct(run, x, y);
  std::string text = "vorax: " + value + " of the pair " + id(p, i) + "-" + id(p, j) +
                     ", data set " + std::to_string(s) + ": (" + id(p, i) + ", " + id(p, j) +
                     ") holds " + xs + ", (" + id(p, j) + ", " + id(p, i) + ") holds " + ys;
  if (o == Outcome::FilledConflict) {
    const bool firstFilled = std::isnan(y);
    return text + "; the routine fills the side that holds " + (firstFilled ? xs : ys) + " with " +
           (firstFilled ? ys : xs) +
           ", which is not a number and so never equal to itself, and warns";
  }
  return text + "; both sides are given and differ, so the routine keeps " + xs +
         ", the first side's value, on both sides";
}

}  // namespace

std::vector<RuleConflict> conflictsByRule(const RoutineSpec& r, const Problem& p, const Dims& d,
                                          const CellBefore& before, const LeftOut& leftOut) {
  std::vector<RuleConflict> out;
  forEachConflictByRule(r, p, d, before, leftOut,
                        [&out](const RuleConflict& c) { out.push_back(c); });
  return out;
}

void forEachConflictByRule(const RoutineSpec& r, const Problem& p, const Dims& d,
                           const CellBefore& before, const LeftOut& leftOut,
                           const std::function<void(const RuleConflict&)>& f) {
  if (r.rules == nullptr || r.rules->sides == nullptr) return;
  const ArraySpec& a = r.arrays.front();
  Index excluded = 0;  // the component left out of the data set at hand
  auto check = [&](Index s, Index i, Index j, const Reconciled& rv) {
    if (excluded != 0 && (i == excluded || j == excluded)) return;
    const double x = before(a, {.s = s, .i = i, .j = j, .v = rv.value});
    const double y = before(a, {.s = s, .i = j, .j = i, .v = rv.value});
    const Outcome o = reconcile(*rv.rule, x, y, p.host.tolerance);
    if (o == Outcome::Conflict || o == Outcome::FilledConflict) {
      f({s, rv.value, i, j, x, y, o});
    }
  };
  // The routine's order: data set by data set; within one, value by value over all pairs, or
  // (warnsPairByPair) pair by pair with all its values.
  for (Index s = 1; s <= d.nset; ++s) {
    excluded = leftOut ? leftOut(s) : 0;
    if (r.warnsPairByPair) {
      for (Index i = 1; i < d.n; ++i) {
        for (Index j = i + 1; j <= d.n; ++j) {
          for (const Reconciled& rv : *r.rules->sides) check(s, i, j, rv);
        }
      }
    } else {
      for (const Reconciled& rv : *r.rules->sides) {
        for (Index i = 1; i < d.n; ++i) {
          for (Index j = i + 1; j <= d.n; ++j) check(s, i, j, rv);
        }
      }
    }
  }
}

bool explainSides(const RunFacts& run, const ExplanationSink& put) {
  const RoutineSpec& r = run.routine();
  const Problem& p = run.problem();
  const ArraySpec& a = r.arrays.front();
  if (p.host.suppressionSwitch == 100) return true;  // no conflict reaches the gate
  const auto before = [&run](const ArraySpec& b, const CellAddress& at) {
    return run.before(b, at);
  };
  // Where a printed warning names another pair, the rule is not the library's: say nothing.
  const NamedComponents names(p);
  std::size_t k = 0;
  bool agrees = true;
  forEachConflictByRule(r, p, run.dims(), before, {}, [&](const RuleConflict& c) {
    if (!agrees) return;
    if (k < run.gateCalls()) {
      if (const std::vector<std::string>* records = run.printed(k)) {
        const auto pair = names.pair(*records);
        agrees = pair && pair->first == c.i && pair->second == c.j;
        if (!agrees) return;
      }
    }
    ++k;
    put({conflictText(run, run.spokenValue(a, c.v), c.s, c.i, c.j, c.first, c.second, c.outcome),
         run.table(a, c.s, c.v), c.i - 1, c.j - 1});
  });
  return agrees;
}

bool explainWorkingCopy(const RunFacts& run, const ExplanationSink& put) {
  const RoutineSpec& r = run.routine();
  const Problem& p = run.problem();
  const Dims d = run.dims();
  const ArraySpec* working = nullptr;
  const ArraySpec* source = nullptr;
  for (const ArraySpec& a : r.arrays) {
    if (a.rule == Rule::WorkingCopy) working = &a;
  }
  if (working == nullptr) return false;
  for (const ArraySpec& a : r.arrays) {
    if (a.slot == working->sourceSlot) source = &a;
  }
  if (source == nullptr) return false;
  const NamedComponents names(p);
  for (std::size_t k = 0; k < run.gateCalls(); ++k) {
    const std::vector<std::string>* records = run.printed(k);
    const auto w = records == nullptr ? std::nullopt : readPairWarning(names, *records);
    if (!w || w->v < 1 || w->v > working->width || w->s < 1 || w->s > d.nset) {
      put({});
      continue;
    }
    const auto [s, v, i, j] = *w;
    const int value = static_cast<int>(v);
    const double x = run.before(*source, {.s = s, .i = i, .j = j, .v = value});
    const double y = run.before(*source, {.s = s, .i = j, .j = i, .v = value});
    put({conflictText(run, run.spokenValue(*working, value), s, i, j, x, y, Outcome::Conflict) +
             " of the working array (the source is unchanged)",
         run.table(*working, s, value), i - 1, j - 1});
  }
  return true;
}

}  // namespace vorax::cli::models
