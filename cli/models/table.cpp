// The routine table: each model's entry comes from its file in cli/models/. Slots come from the
// public layout header (vorax_layout.h), the same numbers a host places its arrays by; layouts
// and value names are those of the routines' own definitions; a value the definition does not
// name is called by its number ("v4"), never given a meaning.
#include "models/table.hpp"

#include "core/routines.hpp"

namespace vorax::cli {
namespace {

std::vector<RoutineSpec> makeTable() {
  return {models::nrtl(),
          models::wilson(),
          models::uniquac(),
          models::vanLaar(),
          models::gmwipb(),
          models::pairProduct(),
          models::waterPairs(),
          models::tenValuePairs(),
          models::combinedRecord(),
          models::groupSizeChain(false),
          models::groupSizeChain(true),
          models::groupSizeExponent(false),
          models::groupSizeExponent(true)};
}

}  // namespace

const std::vector<RoutineSpec>& routineTable() {
  static const std::vector<RoutineSpec> table = makeTable();
  return table;
}

const RoutineSpec* findRoutine(std::string_view nameOrCode) {
  for (const RoutineSpec& r : routineTable()) {
    if (r.name == nameOrCode || r.code == nameOrCode) return &r;
  }
  return nullptr;
}

}  // namespace vorax::cli
