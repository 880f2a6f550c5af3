// Fw.d of a finite value by a second, independent way, for comparing with the renderer: the
// standard library's exact conversion (std::to_chars in fixed notation with d decimals writes the
// exact binary value rounded as the C locale's printf rounds it, ties to even, whatever the
// process's locale), laid out by the field's rules: a minus sign whenever the sign bit is set, the
// point always, a zero before the point only when it fits, right-aligned in the width, else
// asterisks.
#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace vt {

inline std::string fixedFieldByToChars(int width, int decimals, double value) {
  char text[400];  // a double's integer part has at most 309 digits
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, decimals);
  std::string body(text, r.ptr);
  if (decimals == 0) body += '.';
  const std::string sign = std::signbit(value) ? "-" : "";
  const auto w = static_cast<std::size_t>(width);
  if (body.rfind("0.", 0) == 0 && sign.size() + body.size() > w) body.erase(0, 1);
  const std::string all = sign + body;
  if (all.size() > w) return std::string(w, '*');
  return std::string(w - all.size(), ' ') + all;
}

}  // namespace vt
