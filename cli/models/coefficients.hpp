// What the Wilson and UNIQUAC set-ups share: pair vectors whose values a, b, c, d and e are the
// coefficients of a temperature function, a coefficient order per pair, a no-interaction flag per
// component, and a warning when no pair of a data set has a non-zero coefficient.
#pragma once

#include <string>
#include <vector>

#include "models/model.hpp"

namespace vorax::cli::models {

// The pair vector's values that are coefficients: a, b, c, d and e.
inline constexpr int kCoefficients[] = {1, 2, 3, 4, 7};

// A note for each data set in which the file gives no non-zero coefficient in pair array `a`.
void noteAllZero(ModelNotes& m, const RoutineSpec& r, const ArraySpec& a);

// vorax's words on the all-zero warning of data set s.
std::string allZeroText(const Problem& p, const RoutineSpec& r, Index s);

// The all-zero warnings, one per data set whose coefficient orders all ended 0.
std::vector<Explanation> explainAllZero(const RunFacts& run, const ArraySpec& order);

}  // namespace vorax::cli::models
