// What the routines that make a pair's two sides equal share (NRTL, Van Laar, the GMWIPB working
// copy): notes on the sides a problem gives before the run, and the explanation of each
// conflict warning after it.
#pragma once

#include <functional>
#include <vector>

#include "models/model.hpp"

namespace vorax::cli::models {

// How a routine tells a side of a pair that was not given. The first side (i, j), i < j, and
// the second (j, i) are tested apart and need not be told the same way.
struct SideRule {
  bool (*firstNotGiven)(double x, double tolerance);
  bool (*secondNotGiven)(double x, double tolerance);
  const char* what;  // what a side not given is: "exactly 0"
  // Sides not given are filled before the two are compared (Van Laar), rather than a side not
  // given simply taking the other's value (NRTL).
  bool fillsFirst = false;
};

// 0 (either sign) is not given, on both sides.
extern const SideRule kZeroNotGiven;
// The same, filled before the sides are compared: a side filled with a NaN still differs.
extern const SideRule kZeroFilledFirst;
// The value an NRTL non-randomness factor holds when it was not given.
inline constexpr double kAlphaNotGiven = 0.3;
// NRTL's alpha: not given within the symmetry tolerance of 0.3. The first side counts as given
// only when it lies farther than the tolerance from 0.3, so a NaN there is not given; the
// second side is not given when it lies within it, so a NaN there is given.
extern const SideRule kNearPoint3NotGiven;

// What the routine does with one value of a pair whose sides hold `first` and `second`.
enum class Outcome {
  FirstFilled,     // the first side was not given: it takes the second's value
  SecondFilled,    // the second side was not given: it takes the first's value
  NeitherGiven,    // both not given: the first side takes the second's value, silently
  Equal,           // both given, equal; or, filled first, both not given: left as they are
  Conflict,        // both given, different: the first side's value on both, and a warning
  FilledConflict,  // filled first from a side that is not a number, which still differs: a warning
};
Outcome reconcile(const SideRule& rule, double first, double second, double tolerance);

// A value of a pair array whose sides the routine reconciles, and how it tells them.
struct Reconciled {
  int value;
  const SideRule* rule;
};

// A conflict the rule finds: value v of pair (i, j), i < j, of data set s, whose sides held
// `first` and `second` before the routine ran.
struct RuleConflict {
  Index s;
  int v;
  Index i, j;
  double first, second;
  Outcome outcome;  // Conflict or FilledConflict
};

// A cell before the routine ran.
using CellBefore = std::function<double(const ArraySpec& a, const CellAddress& at)>;
// The component the routine leaves out of data set s (0: none); it reconciles no pair of it.
using LeftOut = std::function<Index(Index s)>;

// Every conflict of the values routine r reconciles (its rules' `sides`, in its first array),
// in the order the routine comes to them and would warn (whether the gate is asked or not).
std::vector<RuleConflict> conflictsByRule(const RoutineSpec& r, const Problem& p, const Dims& d,
                                          const CellBefore& before, const LeftOut& leftOut = {});
// The same conflicts, each handed to `f` as it is found.
void forEachConflictByRule(const RoutineSpec& r, const Problem& p, const Dims& d,
                           const CellBefore& before, const LeftOut& leftOut,
                           const std::function<void(const RuleConflict&)>& f);

// Notes where a side the file gives counts as not given, and where both sides are given and
// differ, for the values the routine reconciles in its first array (its rules' `sides`).
void noteSides(ModelNotes& m, const RoutineSpec& r);
// The words of a note of noteSides.
std::string sidesNoteText(const Problem& p, const RoutineSpec& r, const ArraySpec& a,
                          const CellAddress& at, const PairNote& note);

// One explanation per conflict of the values the routine reconciles (its rules' `sides`), from
// the cells before it ran, in the order it warns.
bool explainSides(const RunFacts& run, const ExplanationSink& put);

// A working copy's conflicts (GMWIPB): from the pair, value and data set each printed warning's
// records name; a warning the gate declined has none and gets no explanation.
bool explainWorkingCopy(const RunFacts& run, const ExplanationSink& put);

// Two values that must read differently: more digits when the report rounds them alike.
std::pair<std::string, std::string> distinct(const RunFacts& run, double x, double y);

// A component's identifier, as the report names it.
std::string id(const Problem& p, Index i);

}  // namespace vorax::cli::models
