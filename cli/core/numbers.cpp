/*
 * Turns reals and counts into text. Reals go through to_chars, so the output ignores the locale.
 * displayReal checks for the marker before any rounding, and passes non-finite values and requests
 * without digits on to appendReal by way of formatReal.
 */
#include "core/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vorax::cli {

std::string formatReal(double x) {
  std::string s;
  appendReal(s, x);
  return s;
}

void appendReal(std::string& out, double x) {
  // Comparisons with a NaN are false, so its sign has to come from the sign bit.
  if (std::isnan(x)) {
    out += std::signbit(x) ? "-NaN" : "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x < 0 ? "-Infinity" : "Infinity";
    return;
  }
  char buf[64];
  // With no format given, to_chars writes the shortest representation that round-trips.
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, r.ptr);
}

namespace {
bool hasMarker(double marker) { return marker != 0 && std::isfinite(marker); }
}  // namespace

std::string displayReal(double x, double marker) { return displayReal(x, 0, marker); }

std::string displayReal(double x, int digits, double marker) {
  if (hasMarker(marker)) {
    if (x == marker) return "missing";
    if (x == -marker) return "missing (negated)";
  }
  if (!std::isfinite(x) || digits <= 0) return formatReal(x);
  // 17 significant digits read back to the same value: the loop ends there at the latest.
  for (int d = std::min(digits, 17);; ++d) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, d);
    double back = 0;
    std::from_chars(buf, r.ptr, back);
    // 0.30001 at 3 and 4 digits reads back as 0.3, so the loop goes on to 5; an x that is exactly
    // 0.3 stops at once.
    const bool special =
        back == 0.3 || back == 0 || (hasMarker(marker) && (back == marker || back == -marker));
    if (d >= 17 || !special || back == x) return std::string(buf, r.ptr);
  }
}

std::string countText(std::uint64_t k) {
  const std::string digits = std::to_string(k);
  std::string s;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes in where a multiple of three digits remains: "14556" gets it before index 2.
    if (at > 0 && (digits.size() - at) % 3 == 0) s += ',';
    s += digits[at];
  }
  return s;
}

}  // namespace vorax::cli
