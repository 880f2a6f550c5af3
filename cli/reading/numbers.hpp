// How vorax writes a 64-bit real: the shortest decimal form that reads back to the same value
// (so two different values never print alike), with names for the values JSON has no number
// for.
#pragma once

#include <string>

namespace vorax::cli {

// "0.2937", "1e+35", "-0", "NaN", "-NaN", "Infinity", "-Infinity".
std::string formatReal(double x);

// The same, with the missing-value marker written as "missing" (and its negation as
// "-missing"), for tables a person reads. A marker of 0 or one that is not finite is written as
// a number.
std::string displayReal(double x, double marker);

}  // namespace vorax::cli
