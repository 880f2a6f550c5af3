// Equivalence of the library's routines with the definition-order procedures (reference.hpp).
//
// A case is a random host state drawn from a seed: component and data-set counts, every cell of
// every array the routine reads from a pool of the values the routines treat specially (0, -0,
// NaN of either sign, infinities, the missing-value marker and its negation, NRTL's 0.3 and its
// neighbours, the temperatures where Wilson's checks fall back, the alkyl volumes, atomic
// numbers), the two sides of many pairs equal, the suppression switch, tolerance and diagnostic
// level drawn too. The host's services answer from the same seed and, at scripted calls, change
// host cells as a host may: a cell of any array the routine works on, the suppression switch, the
// tolerance, the diagnostic level, or the component count (only downwards, so every array stays
// large enough).
//
// outcome() lays the case out, runs it through the library or through the reference, and returns
// everything the run left and did as text: every cell of every array, the fixed areas, every
// service call in order with its arguments and the buffers it saw, every trace line. Two runs are
// equivalent when the texts are equal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vt::equivalence {

enum class Routine {
  GM03I,
  GM07,
  GM041,
  GM15,
  GM23I,
  GM02,
  AGTAUIJ,
  GM20I,
  GM11PS,
  GM11VT,
  GM13G,
  GM13L
};

const std::vector<Routine>& routines();
std::string name(Routine r);

enum class Run { Library, Reference };

// The size of the cases drawn: small cases make a changed cell likely to be one the routine
// reads next; large ones reach the stretches a fast path takes in memory order; quiet ones are
// larger still with conflicts rare, as a host's data mostly are (several rows between two
// warnings), and some lay two of the routine's arrays over one another.
enum class Size { Small, Large, Quiet };

std::string outcome(Routine r, std::uint64_t seed, Run run, Size size = Size::Small);

}  // namespace vt::equivalence
