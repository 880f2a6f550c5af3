#include "core/routines.hpp"

namespace vorax::cli {

std::string valueName(const ArraySpec& a, int v) {
  if (v >= 1 && static_cast<std::size_t>(v) <= a.names.size()) {
    return std::string(a.names[static_cast<std::size_t>(v) - 1]);
  }
  return "value " + std::to_string(v);
}

}  // namespace vorax::cli
