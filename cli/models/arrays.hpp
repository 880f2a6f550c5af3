// The shapes of array the models' table entries share: one-value arrays, component flags, pair
// vectors as a problem file gives them, coefficient orders, and value names by number.
#pragma once

#include <string_view>
#include <vector>

#include "core/routines.hpp"

namespace vorax::cli::models {

// "v1" to "v<count>": values a routine's definition does not name are called by their number.
std::vector<std::string_view> numbered(int count);
// 1 to count.
std::vector<int> upTo(int count);

// A one-value array (component, group or V = 1 pair array).
ArraySpec single(Index slot, std::string_view title, Layout layout, Role role, Fill fill,
                 Source source, bool markerAware, Show show);
// A component result the routine writes for every component (a flag).
ArraySpec componentFlag(Index slot, std::string_view title);
// A pair array a problem file gives as pair vectors of `width` values, as the routine reads it.
ArraySpec pairInput(Index slot, std::string_view title, int width,
                    std::vector<std::string_view> names);
// A pair array the routine writes for every pair of different components and the report always
// shows (a coefficient order).
ArraySpec coefficientOrder(Index slot);

}  // namespace vorax::cli::models
