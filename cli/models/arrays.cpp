#include "models/arrays.hpp"

#include <utility>

namespace vorax::cli::models {

std::vector<std::string_view> numbered(int count) {
  static const std::string_view kNames[] = {"v1", "v2", "v3", "v4", "v5",
                                            "v6", "v7", "v8", "v9", "v10"};
  return {kNames, kNames + count};
}

std::vector<int> upTo(int count) {
  std::vector<int> values;
  for (int v = 1; v <= count; ++v) values.push_back(v);
  return values;
}

ArraySpec single(Index slot, std::string_view title, Layout layout, Role role, Fill fill,
                 Source source, bool markerAware, Show show) {
  return ArraySpec{.slot = slot,
                   .title = title,
                   .layout = layout,
                   .width = 1,
                   // A result is named as the table names it; the others by their source.
                   .names = source.empty() ? std::vector<std::string_view>{title}
                                           : std::vector<std::string_view>{},
                   .role = role,
                   .fill = fill,
                   .source = source,
                   .markerAware = markerAware,
                   .show = show,
                   .shownValues = {1}};
}

ArraySpec componentFlag(Index slot, std::string_view title) {
  ArraySpec a =
      single(slot, title, Layout::Component, Role::Result, Fill::Zero, {}, false, Show::Always);
  a.everyCell = true;
  return a;
}

ArraySpec pairInput(Index slot, std::string_view title, int width,
                    std::vector<std::string_view> names) {
  return ArraySpec{.slot = slot,
                   .title = title,
                   .layout = Layout::Pair,
                   .width = width,
                   .names = std::move(names),
                   .source = {"pairs", ""}};
}

ArraySpec coefficientOrder(Index slot) {
  return ArraySpec{.slot = slot,
                   .title = "coefficient order",
                   .layout = Layout::Pair,
                   .names = {"order"},
                   .role = Role::Result,
                   .show = Show::Always,
                   .shownValues = {1},
                   .diagonal = false,
                   .everyCell = true};
}

}  // namespace vorax::cli::models
