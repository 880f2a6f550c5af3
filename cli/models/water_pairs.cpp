// Water pair defaults and tau trace (VORAX_AGTAUIJ): default values for the pairs of water with
// the components its rule selects, and a trace line per pair to a host output unit.
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {

RoutineSpec waterPairs() {
  return {.name = "VORAX_AGTAUIJ",
          .code = "AGTAUIJ",
          .title = "water pair defaults and tau trace",
          .section = "water_pairs",
          .call = Call::Tau,
          .parFetch = false,
          .arrays = {ArraySpec{.slot = 0,
                               .title = "tau array",
                               .layout = Layout::TauPair,
                               .width = VORAX_AGTAUIJ_TAU_CELLS,
                               .names = numbered(8),
                               .role = Role::Updated,
                               .source = {"tau", ""},
                               .show = Show::WhenChanged,
                               .shownValues = upTo(8),
                               .rule = Rule::Defaults},
                     single(VORAX_AGTAUIJ_SELECTOR_SLOT, "selector value", Layout::ComponentOnce,
                            Role::Read, Fill::Zero, {"selector", ""}, false, Show::Never)},
          .traceLinesPerPair = 2};  // (i, j) and (j, i)
}

}  // namespace vorax::cli::models
