// Wilson set-up (VORAX_GM03I): a coefficient order per pair, a no-interaction flag per component,
// and warnings where ln A of a pair is exceptionally large ten kelvin outside its temperature
// range, or where no pair of a data set has a non-zero coefficient.
#include "models/wilson.hpp"

#include <iterator>

#include "core/numbers.hpp"
#include "models/arrays.hpp"
#include "models/coefficients.hpp"
#include "models/reconciled.hpp"
#include "models/records.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {

namespace wilson_rules {

Check lowerCheck(double tlower) {
  const double t = tlower - 10;
  if (t <= 0) return {273.15, true};
  return {t, false};
}

Check upperCheck(double tupper) {
  const double t = tupper + 10;
  if (t >= 600) return {373.15, true};
  return {t, false};
}

}  // namespace wilson_rules

namespace {

using wilson_rules::lowerCheck;
using wilson_rules::upperCheck;

constexpr std::string_view kValues[] = {"a", "b", "c", "d", "tlower", "tupper", "e"};
constexpr int kLower = 5;  // tlower's value number
constexpr int kUpper = 6;

void notes(ModelNotes& m, const RoutineSpec& r) {
  noteAllZero(m, r, r.arrays.front());
  noteFlags(m, r.arrays.front(), FlagSide::First);
}

// A pair's temperature range with an end not given: that end is 0, which puts the check of
// ln A where an engineer would not look for it.
void entryNotes(const EntryValues& given, const EntryNote& note) {
  bool lower = false;
  bool upper = false;
  int coefficient = 0;  // the first non-zero coefficient given, where the note goes
  for (const auto& [v, x] : given) {
    lower = lower || v == kLower;
    upper = upper || v == kUpper;
    for (int c : kCoefficients) {
      if (coefficient == 0 && v == c && nonZero(x)) coefficient = v;
    }
  }
  // The words of each note are the same for every entry: made once, not for each entry read.
  static const std::string atLower = formatReal(lowerCheck(0).t) + " K";
  static const std::string atUpper = formatReal(upperCheck(0).t) + " K";
  static const std::string noUpper =
      "tlower is given without tupper: VORAX_GM03I takes tupper as 0 and makes the upper check "
      "of ln A at " +
      atUpper + " (tupper + 10)";
  static const std::string noLower =
      "tupper is given without tlower: VORAX_GM03I takes tlower as 0 and makes the lower check "
      "of ln A at " +
      atLower + " (the fall-back when tlower - 10 is not above 0)";
  static const std::string neither =
      "neither tlower nor tupper is given: VORAX_GM03I takes both as 0 and checks ln A at " +
      atLower + " (tlower - 10 is not above 0) and " + atUpper + " (tupper + 10)";
  if (lower && !upper) {
    note(kLower, kNoteOneBound, noUpper);
  } else if (upper && !lower) {
    note(kUpper, kNoteOneBound, noLower);
  } else if (!lower && !upper && coefficient != 0) {
    // A pair with no coefficient has ln A = 0 everywhere: nothing to say.
    note(coefficient, kNoteNoBounds, neither);
  }
}

// Where a check was made, in the warning's words: "Tu + 10 = 10 K".
std::string checkText(const RunFacts& run, bool lower, double bound) {
  const wilson_rules::Check c = lower ? lowerCheck(bound) : upperCheck(bound);
  const std::string shifted = lower ? "Tl - 10" : "Tu + 10";
  const double at = lower ? bound - 10 : bound + 10;
  if (c.fellBack) {
    return run.number(c.t) + " K (" + shifted + " = " + run.number(at) + " K is " +
           (lower ? "not above 0 K)" : "600 K or more)");
  }
  std::string text = shifted + " = " + run.number(c.t) + " K";
  if (bound == 0)
    text += std::string(" (") + (lower ? "tlower" : "tupper") + " 0, as when not given)";
  return text;
}

// Each warning is explained from what the library printed: the records name the pair and the
// data set, the gate call's number tells the check (1 lower, 2 upper); a warning the gate
// declined has no records and gets no explanation. The pair's bounds come from its cells.
bool explain(const RunFacts& run, const ExplanationSink& put) {
  const RoutineSpec& r = run.routine();
  const Problem& p = run.problem();
  const Dims d = run.dims();
  const ArraySpec& w = r.arrays[0];
  const ArraySpec& order = r.arrays[1];
  const NamedComponents names(p);
  for (std::size_t k = 0; k < run.gateCalls(); ++k) {
    const std::vector<std::string>* records = run.printed(k);
    if (records == nullptr || records->empty()) {
      put({});
      continue;
    }
    Index s = wholeNumber(records->front());
    const auto pair = names.pair(*records);
    if (!pair) {
      // The all-zero warning: a data-set number only when there are several.
      if (s == 0 && d.nset <= 1) s = 1;
      if (s < 1 || s > d.nset) {
        put({});
      } else {
        put({allZeroText(p, r, s), run.table(order, s, 1), -1, -1});
      }
      continue;
    }
    if (s < 1 || s > d.nset) {
      put({});
      continue;
    }
    const auto [i, j] = *pair;
    const bool lower = run.gateCall(k).messageNumber == 1;
    const double tl = run.before(w, {.s = s, .i = i, .j = j, .v = kLower});
    const double tu = run.before(w, {.s = s, .i = i, .j = j, .v = kUpper});
    put({"vorax: |ln A| of (" + id(p, i) + ", " + id(p, j) + "), data set " + std::to_string(s) +
             ", exceeds 10 at the " + (lower ? "lower" : "upper") + " check, " +
             checkText(run, lower, lower ? tl : tu) + "; the " + (lower ? "upper" : "lower") +
             " check is at " + checkText(run, !lower, lower ? tu : tl),
         run.table(order, s, 1), i - 1, j - 1});
  }
  return true;
}

const ModelRules kRules{
    .notes = notes, .pairNoteText = flagNoteText, .entryNotes = entryNotes, .explain = explain};

}  // namespace

RoutineSpec wilson() {
  return {
      .name = "VORAX_GM03I",
      .code = "GM03I",
      .title = "Wilson set-up",
      .section = "wilson",
      .call = Call::Nset,
      .parFetch = false,
      .arrays = {pairInput(VORAX_GM03I_PARAMETERS_SLOT, "Wilson parameters",
                           VORAX_GM03I_PARAMETERS_CELLS, {std::begin(kValues), std::end(kValues)}),
                 coefficientOrder(VORAX_GM03I_ORDERS_SLOT),
                 componentFlag(VORAX_GM03I_FLAGS_SLOT, "no-interaction flag")},
      .rules = &kRules,
      // The two large-value checks of (i, j) and of (j, i); all parameters zero.
      .warningsPerPair = 4,
      .warningsPerDataSet = 1,
      // ln A of a pair whose coefficients are all zero (not given) is 0: no warning.
      .warningsPerGivenValue = 2};
}

}  // namespace vorax::cli::models
