// Each model's entry of the routine table, one file per model in this folder.
#pragma once

#include "core/routines.hpp"

namespace vorax::cli::models {

RoutineSpec nrtl();                             // VORAX_GM15
RoutineSpec wilson();                           // VORAX_GM03I
RoutineSpec uniquac();                          // VORAX_GM07
RoutineSpec vanLaar();                          // VORAX_GM041
RoutineSpec gmwipb();                           // VORAX_GM23I
RoutineSpec pairProduct();                      // VORAX_GM02
RoutineSpec waterPairs();                       // VORAX_AGTAUIJ
RoutineSpec tenValuePairs();                    // VORAX_GM20I
RoutineSpec combinedRecord();                   // VORAX_CSMOSI
RoutineSpec groupSizeChain(bool vt);            // VORAX_GM11PS, VORAX_GM11VT
RoutineSpec groupSizeExponent(bool twoThirds);  // VORAX_GM13G, VORAX_GM13L

}  // namespace vorax::cli::models
