// Not yet written: the entry point exists so the export table is complete.
#include "exports/routines.hpp"

namespace vorax {
void waterPairDefaults(host::Index, double*)  {}
}  // namespace vorax
