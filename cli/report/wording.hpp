// The words the report's lines share: counts, plurals and lists of names.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/numbers.hpp"

namespace vorax::cli {

// A real from its 64-bit pattern, as the host snapshots keep it.
inline double realOf(std::int64_t bits) { return std::bit_cast<double>(bits); }

// A count as the report writes it.
inline std::string count(std::size_t k) { return countText(k); }

inline std::string plural(std::size_t k, const std::string& one, const std::string& many) {
  return count(k) + " " + (k == 1 ? one : many);
}

inline std::string plural(std::size_t k, const std::string& word) {
  return plural(k, word, word + "s");
}

// "a", "a and b", "a, b and c".
inline std::string joinedWithAnd(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) s += k + 1 == names.size() ? " and " : ", ";
    s += names[k];
  }
  return s;
}

}  // namespace vorax::cli
