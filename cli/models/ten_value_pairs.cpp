// Ten-value pair vector completion (VORAX_GM20I): a zero side of a pair takes the other side's
// value, negated for some values.
#include "models/arrays.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {

RoutineSpec tenValuePairs() {
  return {.name = "VORAX_GM20I",
          .code = "GM20I",
          .title = "ten-value pair vector completion",
          .section = "ten_value_pairs",
          .call = Call::Nset,
          .parFetch = false,
          .arrays = {ArraySpec{.slot = VORAX_GM20I_PARAMETERS_SLOT,
                               .title = "ten-value pair parameter",
                               .layout = Layout::Pair,
                               .width = VORAX_GM20I_PARAMETERS_CELLS,
                               .names = numbered(10),
                               .role = Role::Updated,
                               .source = {"pairs", ""},
                               .show = Show::WhenChanged,
                               .shownValues = upTo(10),
                               .diagonal = false,
                               .rule = Rule::SignedFill}}};
}

}  // namespace vorax::cli::models
