// Not yet written: the entry point exists so the export table is complete.
#include "exports/routines.hpp"

namespace vorax {
void groupSizeChainSetupPS(host::Index)  {}
void groupSizeChainSetupVT(host::Index)  {}
}  // namespace vorax
