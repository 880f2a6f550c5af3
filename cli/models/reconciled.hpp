// What the routines that make a pair's two sides equal share (NRTL, Van Laar, the GMWIPB working
// copy): notes on the sides a problem gives before the run, and the explanation of each
// conflict warning after it.
#pragma once

#include <vector>

#include "models/model.hpp"

namespace vorax::cli::models {

// How a routine tells a side of value `value` that was not given.
struct SideRule {
  int value;
  bool nearPoint3;  // within the symmetry tolerance of 0.3 (else: exactly 0)
};

// Notes where a side the file gives counts as not given, and where both sides are given and
// differ, for the pair array `a` of the routine.
void noteSides(ModelNotes& m, const RoutineSpec& r, const ArraySpec& a,
               const std::vector<SideRule>& rules);

// One explanation per conflict, from the cells kept on both sides, in the order the routine
// warns.
std::vector<Explanation> explainConflicts(const RunFacts& run);

// Two values that must read differently: more digits when the report rounds them alike.
std::pair<std::string, std::string> distinct(const RunFacts& run, double x, double y);

// A component's identifier, as the report names it.
std::string id(const Problem& p, Index i);

}  // namespace vorax::cli::models
