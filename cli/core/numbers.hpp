// How vorax writes numbers: a 64-bit real in the shortest decimal form that reads back to the
// same value (so two different values never print alike), with names for the values JSON has no
// number for; a real for a person, rounded but never to a value the library's rules treat
// specially; and a count.
#pragma once

#include <cstdint>
#include <string>

namespace vorax::cli {

// "0.2937", "1e+35", "-0", "NaN", "-NaN", "Infinity", "-Infinity".
std::string formatReal(double x);
// The same added to the end of `out`, for writers of many numbers.
void appendReal(std::string& out, double x);

// The same, for text a person reads: the missing-value marker written as "missing" and its
// negation, which some routines count as missing too, as "missing (negated)". A marker of 0 or
// one that is not finite is written as a number.
std::string displayReal(double x, double marker);

// With `digits` significant digits (0: the shortest form, as displayReal), and more where fewer
// would read as 0.3 (the non-randomness factor that is not given), 0 or the missing-value marker
// while the value is not that one: 0.30001 at 3 digits is "0.30001", not "0.3".
std::string displayReal(double x, int digits, double marker);

// A count in text, thousands grouped by commas: "999", "1,074", "14,556". JSON and CSV have
// plain numbers.
std::string countText(std::uint64_t k);

}  // namespace vorax::cli
