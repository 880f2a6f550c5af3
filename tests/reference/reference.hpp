// The routines as the definition orders them: plain procedures kept beside the tests as the
// reference the library's routines are compared with (equivalence.hpp). Each walks its data sets
// and pairs in the definition's loop order, reads every cell where that order reads it and calls
// the host's services where it calls them, with no prefetch, no reordering and no shortcut.
//
// They are the library's own procedures as they stood before the routines were made fast, in
// namespace vorax::reference, with copies of the shared helpers they used (coefficient orders,
// pair reconciliation, group contributions); the host cells, the warnings and the field renderer
// are the library's. A comparison with them therefore cannot find a fault in those three: it
// shows on both sides alike.
#pragma once

#include "host/cells.hpp"

namespace vorax::reference {

#define VORAX_NSET_ROUTINE(symbol, procedure) void procedure(host::Index nset);
#define VORAX_TAU_ROUTINE(symbol, procedure) void procedure(host::Index n, double* tau);
#include "exports/routines.def"
#undef VORAX_NSET_ROUTINE
#undef VORAX_TAU_ROUTINE

}  // namespace vorax::reference
