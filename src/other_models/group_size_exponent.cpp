// Not yet written: the entry point exists so the export table is complete.
#include "exports/routines.hpp"

namespace vorax {
void groupSizeExponentSetupG(host::Index)  {}
void groupSizeExponentSetupL(host::Index)  {}
}  // namespace vorax
