#include "reading/numbers.hpp"

#include <charconv>
#include <cmath>

namespace vorax::cli {

std::string formatReal(double x) {
  if (std::isnan(x)) return std::signbit(x) ? "-NaN" : "NaN";
  if (std::isinf(x)) return x < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // With no format given, to_chars writes the shortest representation that round-trips.
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string displayReal(double x, double marker) {
  if (marker != 0 && std::isfinite(marker)) {
    if (x == marker) return "missing";
    if (x == -marker) return "-missing";
  }
  return formatReal(x);
}

}  // namespace vorax::cli
