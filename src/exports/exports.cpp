// The entry points of libvorax.so, one per row of routines.def. The host passes every argument
// by reference; each entry point reads its count exactly once and hands it on by value.
#include "exports/routines.hpp"
#include "vorax.h"

#define VORAX_NSET_ROUTINE(symbol, procedure) \
  extern "C" void symbol(const int64_t* nset) { vorax::procedure(*nset); }
#define VORAX_TAU_ROUTINE(symbol, procedure) \
  extern "C" void symbol(const int64_t* n, double* tau) { vorax::procedure(*n, tau); }
#include "exports/routines.def"
