// GMWIPB working copy (VORAX_GM23I): a symmetric copy of the source array, leaving out the
// excluded component.
#include "models/arrays.hpp"
#include "models/reconciled.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

// Every value of the source is not given when it is 0.
const std::vector<Reconciled> kReconciled = {
    {1, &kZeroNotGiven}, {2, &kZeroNotGiven}, {3, &kZeroNotGiven}};

const ModelRules kRules{.explain = explainWorkingCopy, .sides = &kReconciled};

}  // namespace

RoutineSpec gmwipb() {
  return {.name = "VORAX_GM23I",
          .code = "GM23I",
          .title = "GMWIPB working copy",
          .section = "gmwipb",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = {pairInput(VORAX_GM23I_SOURCE_SLOT, "GMWIPB source array",
                               VORAX_GM23I_SOURCE_CELLS, numbered(VORAX_GM23I_SOURCE_CELLS)),
                     single(VORAX_GM23I_FLAGS_SLOT, "component flag", Layout::Component, Role::Read,
                            Fill::Zero, {"components", "component_flag"}, false, Show::Always),
                     ArraySpec{.slot = VORAX_GM23I_WORKING_SLOT,
                               .title = "GMWIPB working array",
                               .layout = Layout::Pair,
                               .width = VORAX_GM23I_WORKING_CELLS,
                               .names = numbered(3),
                               .role = Role::Result,
                               .show = Show::Always,
                               .shownValues = upTo(3),
                               .rule = Rule::WorkingCopy,
                               .sourceSlot = VORAX_GM23I_SOURCE_SLOT}},
          .rules = &kRules,
          .warningsPerPair = 3,           // one per value
          .warningsPerGivenValue = 0.5};  // both sides given and different
}

}  // namespace vorax::cli::models
