/*
 * Picks the label of one array value from the array's layout, source and names.
 */
#include "core/routines.hpp"

namespace vorax::cli {

std::string valueName(const ArraySpec& a, int v) {
  const bool pairs = a.layout == Layout::Pair || a.layout == Layout::TauPair;
  if (!pairs && !a.source.empty()) {
    return std::string(a.source.field.empty() ? a.source.list : a.source.field);
  }
  // With two names, v = 3 or v = 0 falls through to "v3" or "v0".
  if (v >= 1 && static_cast<std::size_t>(v) <= a.names.size()) {
    return std::string(a.names[static_cast<std::size_t>(v) - 1]);
  }
  return "v" + std::to_string(v);
}

}  // namespace vorax::cli
