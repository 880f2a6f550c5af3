// NRTL set-up (VORAX_GM15): values 3 (alpha) and 4 of every pair made equal on both sides.
#include <iterator>

#include "models/arrays.hpp"
#include "models/reconciled.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

constexpr std::string_view kValues[] = {"v1", "v2", "alpha", "v4", "v5", "v6", "v7", "v8"};

// Alpha is not given within the symmetry tolerance of 0.3, value 4 when it is 0.
const std::vector<Reconciled> kReconciled = {{3, &kNearPoint3NotGiven}, {4, &kZeroNotGiven}};

const ModelRules kRules{.notes = noteSides,
                        .pairNoteText = sidesNoteText,
                        .explain = explainSides,
                        .sides = &kReconciled};

}  // namespace

RoutineSpec nrtl() {
  return {.name = "VORAX_GM15",
          .code = "GM15",
          .title = "NRTL set-up",
          .section = "nrtl",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = {ArraySpec{.slot = VORAX_GM15_PARAMETERS_SLOT,
                               .title = "NRTL parameters",
                               .layout = Layout::Pair,
                               .width = VORAX_GM15_PARAMETERS_CELLS,
                               .names = {std::begin(kValues), std::end(kValues)},
                               .role = Role::Updated,
                               .source = {"pairs", ""},
                               .show = Show::Always,
                               .shownValues = {3, 4},
                               .diagonal = false,
                               // A non-randomness factor that was not given holds 0.3.
                               .valueDefaults = {{3, kAlphaNotGiven}},
                               .rule = Rule::Symmetric}},
          .rules = &kRules,
          .warningsPerPair = 2,           // NRTL/3 and NRTL/4
          .warningsPerGivenValue = 0.5};  // both sides given and different
}

}  // namespace vorax::cli::models
