// The internal procedures behind the exported routines. Each takes the values the host passed
// by reference, read once at entry.
#pragma once

#include "host/cells.hpp"

namespace vorax {

#define VORAX_NSET_ROUTINE(symbol, procedure) void procedure(host::Index nset);
#define VORAX_TAU_ROUTINE(symbol, procedure) void procedure(host::Index n, double* tau);
#include "exports/routines.def"
#undef VORAX_NSET_ROUTINE
#undef VORAX_TAU_ROUTINE

}  // namespace vorax
