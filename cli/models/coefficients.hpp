// What the Wilson and UNIQUAC set-ups share: pair vectors whose values a, b, c, d and e are the
// coefficients of a temperature function, a coefficient order per pair, a no-interaction flag per
// component, and a warning when no pair of a data set has a non-zero coefficient.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "models/model.hpp"

namespace vorax::cli::models {

// The pair vector's values that are coefficients: a, b, c, d and e.
inline constexpr int kCoefficients[] = {1, 2, 3, 4, 7};

// A coefficient counts as zero only when it compares equal to 0: -0 is zero, a NaN is not.
inline bool nonZero(double x) { return !(x == 0); }

// Which pairs decide a component's no-interaction flag: those in which it comes first (Wilson)
// or second (UNIQUAC). The flag is 1 when none of them has a non-zero coefficient.
enum class FlagSide { First, Second };

// Value v of the pair vector of (i, j) in one data set.
using PairValue = std::function<double(Index i, Index j, int v)>;

// Whether pair (i, j) has a non-zero coefficient.
bool hasCoefficient(const PairValue& value, Index i, Index j);
// The no-interaction flag of component c among n: 1 or 0.
int flag(const PairValue& value, Index n, Index c, FlagSide side);

// A note for each data set in which the file gives no non-zero coefficient in pair array `a`.
void noteAllZero(ModelNotes& m, const RoutineSpec& r, const ArraySpec& a);

// A note for each component whose flag will be 1 although a pair with it on the other side has
// a non-zero coefficient.
void noteFlags(ModelNotes& m, const ArraySpec& a, FlagSide side);

// The words of a note of noteFlags.
std::string flagNoteText(const Problem& p, const RoutineSpec& r, const ArraySpec& a,
                         const CellAddress& at, const PairNote& note);

// vorax's words on the all-zero warning of data set s.
std::string allZeroText(const Problem& p, const RoutineSpec& r, Index s);

// The all-zero warnings, one per data set whose coefficient orders all ended 0.
bool explainAllZero(const RunFacts& run, const ArraySpec& order, const ExplanationSink& put);

}  // namespace vorax::cli::models
