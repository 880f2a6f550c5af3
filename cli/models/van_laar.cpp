// Van Laar set-up (VORAX_GM041): values 3 and 4 of every pair made equal on both sides.
#include "models/arrays.hpp"
#include "models/reconciled.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

// Both values are not given when they are 0; both are filled before either is compared.
const std::vector<Reconciled> kReconciled = {{3, &kZeroFilledFirst}, {4, &kZeroFilledFirst}};

const ModelRules kRules{.notes = noteSides,
                        .pairNoteText = sidesNoteText,
                        .explain = explainSides,
                        .sides = &kReconciled};

}  // namespace

RoutineSpec vanLaar() {
  return {.name = "VORAX_GM041",
          .code = "GM041",
          .title = "Van Laar set-up",
          .section = "van_laar",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = {ArraySpec{.slot = VORAX_GM041_PARAMETERS_SLOT,
                               .title = "Van Laar parameters",
                               .layout = Layout::Pair,
                               .width = VORAX_GM041_PARAMETERS_CELLS,
                               .names = numbered(6),
                               .role = Role::Updated,
                               .source = {"pairs", ""},
                               .show = Show::Always,
                               .shownValues = {3, 4},
                               .diagonal = false,
                               .rule = Rule::Symmetric}},
          // Both values of a pair are reconciled before the next pair.
          .warnsPairByPair = true,
          .rules = &kRules,
          .warningsPerPair = 2,           // VANL/3 and VANL/4
          .warningsPerGivenValue = 0.5};  // both sides non-zero and different
}

}  // namespace vorax::cli::models
