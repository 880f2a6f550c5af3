// Symmetric pair values: reconciling the two sides of a component pair.
//
// Several binary parameters must hold one value for the ordered pair (i, j) and for (j, i), yet
// the host may have been given it for one side only, or given two values that disagree. Every
// model settles the two sides by the same rule:
//   1. A side that was not given takes the other side's value, silently.
//   2. Where both sides were given and differ, the first side wins: side (i, j), whose first
//      component i is the lower-numbered. The conflict is reported, and the caller may warn
//      before it stores the value; the value kept does not depend on whether the warning is
//      issued.
//
// What stays with each routine, passed in here or written around these calls:
//   - what "not given" means: a value within a tolerance of a default, or exactly 0. The test
//     may differ between the sides (it does where NaN must count differently on each side);
//   - whether fill and check are one choice (reconciledValue) or two steps taken at different
//     times (filledFromOtherSide on two lanes at once, then firstSideKept);
//   - what two sides that were both not given become (the one-step choice takes side (j, i)'s
//     value; a routine that wants something else tests for it first);
//   - where the result is stored (in place, or in a separate working array);
//   - how the warning is gated and worded (on a reported conflict; warnUnsymmetricPair).
//
// Every comparison here is exact: -0 equals +0, and a NaN differs from everything, itself
// included, so two NaN sides are always in conflict.
#pragma once

#include "diag/families.hpp"
#include "diag/message.hpp"
#include "host/cells.hpp"
#include "host/lanes.hpp"

namespace vorax::pair_models {

// The two sides of one value of a pair: `first` from pair (i, j) with i < j, `second` from (j, i).
struct PairSides {
  double first;
  double second;
};

// What "not given" means for one side of a pair value.
using NotGiven = bool (*)(double);

// A side holding exactly 0 (either sign) was not given.
inline bool zeroIsNotGiven(double x) { return x == 0; }

// The value both sides of a pair take, and whether the sides were in conflict: both given and
// different. On a conflict the caller may warn, with `value`, before it stores the value.
struct Reconciled {
  double value;
  bool conflict;
};

// Whether two given sides differ. Then both are to take the first side's value.
inline bool inConflict(PairSides x) { return x.first != x.second; }

// The choices below are selections, not branches: every test is made and the value picked, so
// that data whose pairs take the paths at random costs no mispredicted jumps.

// Step 2 alone: where the sides differ, both take the first side's value. Equal sides come back
// as they were, so -0 against +0 keeps both signs.
inline PairSides firstSideKept(PairSides x) {
  x.second = inConflict(x) ? x.first : x.second;
  return x;
}

// ---- Two lanes at once --------------------------------------------------------------------
// The same rules with exactly 0 not given, on two lanes of sides at once (host/lanes.hpp): two
// values of one pair, or one value of two pairs. Every choice is made lane by lane on the bit
// patterns, so a side that is kept keeps its sign and payload, and each lane gets what the
// one-lane rule gives it.

struct LaneSides {
  host::RealPair first;   // the lanes' sides (i, j)
  host::RealPair second;  // the lanes' sides (j, i)
};

// Step 1 alone: a side that was not given takes the other side's value; where neither or both
// sides were given, both come back as they were.
inline LaneSides filledFromOtherSide(LaneSides x) {
  const host::PatternPair firstMissing = host::mask(x.first == host::both(0.0));
  const host::PatternPair secondMissing = host::mask(x.second == host::both(0.0));
  const host::PatternPair takeSecond = firstMissing & ~secondMissing;
  const host::PatternPair takeFirst = secondMissing & ~firstMissing;
  const host::PatternPair first = host::patterns(x.first);
  const host::PatternPair second = host::patterns(x.second);
  return {.first = host::fromPatterns((second & takeSecond) | (first & ~takeSecond)),
          .second = host::fromPatterns((first & takeFirst) | (second & ~takeFirst))};
}

// The lanes (bit 0: lane 0, bit 1: lane 1) whose two sides differ: inConflict per lane.
inline unsigned conflictLanes(LaneSides x) { return host::laneBits(x.first != x.second); }

// Both steps as one choice, as reconciledValue with zeroIsNotGiven: per lane the second side's
// value where the first was not given, else the first side's; `conflicts` has the bit of every
// lane whose sides were both given and differ, and `neitherGiven` the mask of the lanes where
// both sides were 0.
struct ReconciledLanes {
  host::RealPair value;
  unsigned conflicts;
  host::PatternPair neitherGiven;
};

inline ReconciledLanes reconciledValues(LaneSides x) {
  const host::PatternPair firstMissing = host::mask(x.first == host::both(0.0));
  const host::PatternPair secondMissing = host::mask(x.second == host::both(0.0));
  return {
      .value = host::fromPatterns((host::patterns(x.second) & firstMissing) |
                                  (host::patterns(x.first) & ~firstMissing)),
      .conflicts = host::laneBits(~firstMissing & ~secondMissing & host::mask(x.first != x.second)),
      .neitherGiven = firstMissing & secondMissing};
}

// Both steps as one choice, the first side tested first:
//   - first side not given: the second side's value, whatever it holds (also when the second
//     side was not given either);
//   - otherwise, second side not given: the first side's value;
//   - otherwise: the first side's value, a conflict when the sides differ.
inline Reconciled reconciledValue(PairSides x, NotGiven firstNotGiven, NotGiven secondNotGiven) {
  // Both tests are made (they only read); the value is the second side's exactly when the first
  // was not given, and a conflict needs both given.
  const bool firstMissing = firstNotGiven(x.first);
  const bool secondMissing = secondNotGiven(x.second);
  return {.value = firstMissing ? x.second : x.first,
          .conflict = static_cast<bool>(!firstMissing & !secondMissing & inConflict(x))};
}

// The same with one not-given test for both sides.
inline Reconciled reconciledValue(PairSides x, NotGiven notGiven) {
  return reconciledValue(x, notGiven, notGiven);
}

// ---- Pair arrays ---------------------------------------------------------------------------

// Value v of the two sides of pair (i, j) of data set s.
inline PairSides sidesOf(const host::PairArray& p, host::Index v, host::Index i, host::Index j,
                         host::Index s) {
  return {.first = p(v, i, j, s), .second = p(v, j, i, s)};
}

inline void storeSides(const host::PairArray& p, host::Index v, host::Index i, host::Index j,
                       host::Index s, PairSides x) {
  p(v, i, j, s) = x.first;
  p(v, j, i, s) = x.second;
}

inline void storeBothSides(const host::PairArray& p, host::Index v, host::Index i, host::Index j,
                           host::Index s, double value) {
  storeSides(p, v, i, j, s, {.first = value, .second = value});
}

// ---- The warning that goes with a conflict -------------------------------------------------

// Issues an unsymmetric-pair warning naming pair (i, j) of data set s, i the lower-numbered
// component, with the value assumed for both sides. The warning's pre-test, gate values and
// acceptance come with `warning`; the layout is the shared unsymmetric-pair family.
inline void warnUnsymmetricPair(const diag::Warning& warning, const diag::PairHeading& heading,
                                const host::ComponentIds& ids, host::Index i, host::Index j,
                                host::Index s, double valueAssumed) {
  diag::issue(warning, [&](const diag::Message& m) {
    diag::composeUnsymmetricPair(m, heading, ids(i), ids(j), s, valueAssumed);
  });
}

}  // namespace vorax::pair_models
