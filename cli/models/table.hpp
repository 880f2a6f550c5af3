// The routine table: each model's entry, one file per model in this folder, and the table of
// them all in the order vorax runs them.
#pragma once

#include <string_view>
#include <vector>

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

namespace vorax::cli {

// Every routine, in the order vorax runs them when a problem names none.
const std::vector<RoutineSpec>& routineTable();
const RoutineSpec* findRoutine(std::string_view nameOrCode);

}  // namespace vorax::cli
