// UNIQUAC set-up (VORAX_GM07): q' completed from q, l and the component constant, a coefficient
// order per pair, a no-interaction flag per component, and a warning where no pair of a data set
// has a non-zero coefficient.
#include <iterator>

#include "models/arrays.hpp"
#include "models/coefficients.hpp"
#include "models/table.hpp"
#include "vorax_layout.h"

namespace vorax::cli::models {
namespace {

// UNIQUAC reads values 1 to 4 and 7 as the coefficients a, b, c, d and e; 5 and 6 are not read.
constexpr std::string_view kValues[] = {"a", "b", "c", "d", "v5", "v6", "e"};

const ArraySpec& parameters(const RoutineSpec& r) { return r.arrays[6]; }
const ArraySpec& orders(const RoutineSpec& r) { return r.arrays[7]; }

void notes(ModelNotes& m, const RoutineSpec& r) {
  noteAllZero(m, r, parameters(r));
  noteFlags(m, parameters(r), FlagSide::Second);
}

bool explain(const RunFacts& run, const ExplanationSink& put) {
  return explainAllZero(run, orders(run.routine()), put);
}

const ModelRules kRules{.notes = notes, .pairNoteText = flagNoteText, .explain = explain};

}  // namespace

RoutineSpec uniquac() {
  return {
      .name = "VORAX_GM07",
      .code = "GM07",
      .title = "UNIQUAC set-up",
      .section = "uniquac",
      .call = Call::Nset,
      .parFetch = false,
      .arrays = {single(VORAX_GM07_VOLUME_SLOT, "r", Layout::Component, Role::Read, Fill::Marker,
                        {"components", "r"}, true, Show::Always),
                 single(VORAX_GM07_SURFACE_SLOT, "q", Layout::Component, Role::Read, Fill::Marker,
                        {"components", "q"}, true, Show::Always),
                 ArraySpec{.slot = VORAX_GM07_INTERACTION_SURFACE_SLOT,
                           .title = "q'",
                           .layout = Layout::Component,
                           .role = Role::Updated,
                           .fill = Fill::Marker,
                           .source = {"components", "q_prime"},
                           .markerAware = true,
                           .show = Show::Always,
                           .shownValues = {1},
                           .rule = Rule::Fill},
                 single(VORAX_GM07_L_SLOT, "l", Layout::Component, Role::Result, Fill::Zero, {},
                        false, Show::Always),
                 single(VORAX_GM07_CONSTANT_SLOT, "UNIQUAC constant", Layout::Component,
                        Role::Result, Fill::Zero, {}, false, Show::Always),
                 componentFlag(VORAX_GM07_FLAGS_SLOT, "no-interaction flag"),
                 pairInput(VORAX_GM07_PARAMETERS_SLOT, "UNIQUAC parameters",
                           VORAX_GM07_PARAMETERS_CELLS, {std::begin(kValues), std::end(kValues)}),
                 coefficientOrder(VORAX_GM07_ORDERS_SLOT)},
      .rules = &kRules,
      .warningsPerDataSet = 1};  // all parameters zero
}

}  // namespace vorax::cli::models
