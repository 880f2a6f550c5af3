// Number fields for the host's 80-character message records.
//
// Each routine writes a value in exactly `width` characters at `out`, right-aligned, with no
// terminator, as the host's own formatted output writes the same value with the edit descriptor
// named beside it. A value that does not fit fills the field with asterisks.
//
// Supported ranges: width 1..80, decimals 0..17, digits 1..17. Any other width, decimals or
// digits fills the field with `width` asterisks; a width below 1 writes nothing.
//
// The routines allocate nothing, throw nothing, read no locale and keep no state, so they may be
// called from any thread while the host is inside a library routine.
#pragma once

#include <cstdint>

namespace vorax::diag {

// Iw: decimal integer, leading minus sign when negative, no plus sign.
void renderInteger(char* out, int width, std::int64_t value);

// Fw.d: the value correctly rounded (ties to even) to `decimals` places, decimal point always,
// a zero before the point when the rounded magnitude is below 1 and there is room for it.
// NaN and infinities are written "NaN", "Infinity" or "Inf"; a minus sign follows the sign bit.
void renderFixed(char* out, int width, int decimals, double value);

// Gw.d: the fixed form followed by four blanks when the value rounded to `digits` significant
// digits lies in [0.1, 10^digits), otherwise the exponent form 0.dddE+xx (0.ddd+xxx beyond 99).
void renderGeneral(char* out, int width, int digits, double value);

}  // namespace vorax::diag
