// Pair product matrix set-up (VORAX_GM02): a four-cell component record, a first factor filled
// where it is missing, and the pair product matrix from the two factors and GMSHXL.
#include "models/arrays.hpp"
#include "models/reconciled.hpp"
#include "models/records.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

const ArraySpec* arrayAt(const RoutineSpec& r, Index slot) {
  for (const ArraySpec& a : r.arrays) {
    if (a.slot == slot) return &a;
  }
  return nullptr;
}

// The routine warns where GMSHXL is given differently for the two sides of a pair it forms;
// the array itself is left as it was, and the first side's k is used for both matrix cells.
// Which pair and data set a warning is for comes from its records (record 1 names the pair,
// record 2 the data set); a warning the gate declined has no records and gets no explanation.
bool explain(const RunFacts& run, const ExplanationSink& put) {
  const Problem& p = run.problem();
  const Dims d = run.dims();
  const ArraySpec* k = arrayAt(run.routine(), VORAX_GM02_GMSHXL_SLOT);
  const ArraySpec* m = arrayAt(run.routine(), VORAX_GM02_MATRIX_SLOT);
  if (k == nullptr || m == nullptr) return false;
  const NamedComponents names(p);
  for (std::size_t c = 0; c < run.gateCalls(); ++c) {
    const std::vector<std::string>* records = run.printed(c);
    const auto w = records == nullptr ? std::nullopt : readPairWarning(names, *records);
    if (!w || w->s < 1 || w->s > d.nset) {
      put({});
      continue;
    }
    const Index s = w->s;
    const Index i = w->i;
    const Index j = w->j;
    const double a = run.before(*k, {.s = s, .i = i, .j = j});
    const double b = run.before(*k, {.s = s, .i = j, .j = i});
    const auto [as, bs] = distinct(run, a, b);
    put({"vorax: GMSHXL of the pair " + id(p, i) + "-" + id(p, j) + ", data set " +
             std::to_string(s) + ": k(" + id(p, i) + ", " + id(p, j) + ") = " + as + ", k(" +
             id(p, j) + ", " + id(p, i) + ") = " + bs + "; the pair product matrix uses " + as +
             ", the first side's, for both cells; GMSHXL itself is unchanged",
         run.table(*m, s, 1), i - 1, j - 1});
  }
  return true;
}

const ModelRules kRules{.explain = explain};

}  // namespace

RoutineSpec pairProduct() {
  ArraySpec firstFactor =
      single(VORAX_GM02_FIRST_FACTOR_SLOT, "first factor", Layout::Component, Role::Updated,
             Fill::Marker, {"components", "first_factor"}, true, Show::Always);
  firstFactor.rule = Rule::Fill;
  return {.name = "VORAX_GM02",
          .code = "GM02",
          .title = "pair product matrix set-up",
          .section = "gmshxl",
          .call = Call::Nset,
          .parFetch = true,
          .arrays = {firstFactor,
                     single(VORAX_GM02_SECOND_FACTOR_SLOT, "second factor", Layout::Component,
                            Role::Read, Fill::Marker, {"components", "second_factor"}, true,
                            Show::Always),
                     single(VORAX_GM02_ALTERNATIVE_FACTOR_SLOT, "alternative second factor",
                            Layout::Component, Role::Read, Fill::Marker,
                            {"components", "alternative_second_factor"}, true, Show::Always),
                     single(VORAX_GM02_FILL_MULTIPLIER_SLOT, "fill multiplier", Layout::Component,
                            Role::Read, Fill::Marker, {"components", "fill_multiplier"}, true,
                            Show::Always),
                     single(VORAX_GM02_FILL_DIVISOR_SLOT, "fill divisor", Layout::ComponentOnce,
                            Role::Read, Fill::Marker, {"fill_divisor", ""}, true, Show::Always),
                     pairInput(VORAX_GM02_GMSHXL_SLOT, "GMSHXL", 1, {"k"}),
                     ArraySpec{.slot = VORAX_GM02_RECORD_SLOT,
                               .title = "component record",
                               .layout = Layout::Record,
                               .width = VORAX_GM02_RECORD_CELLS,
                               // Cells 1 to 3 hold the formula's characters 1-4, 5-8 and 9-12 (each
                               // followed by four blanks) read as an integer, a large number that
                               // shows the blanks more than the formula; cell 4 the alternative
                               // second factor, or the second factor where that is missing and the
                               // switch is on.
                               .names = {"formula 1-4 as int", "formula 5-8 as int",
                                         "formula 9-12 as int", "alternative factor"},
                               .role = Role::Result,
                               .show = Show::Always},
                     ArraySpec{.slot = VORAX_GM02_MATRIX_SLOT,
                               .title = "pair product matrix",
                               .layout = Layout::Pair,
                               .names = {"M"},
                               .role = Role::Result,
                               .show = Show::Always,
                               .shownValues = {1}}},
          .rules = &kRules,
          .warningsPerPair = 1,           // GMSHXL not symmetric
          .warningsPerGivenValue = 0.5};  // both sides non-zero and different
}

}  // namespace vorax::cli::models
