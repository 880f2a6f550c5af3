// The library's routines against the definition-order procedures kept as the reference
// (tests/reference): on random host states, with services that change host cells at scripted
// calls, NaN, -0 and the missing-value marker among the values, every routine must leave the same
// cells, make the same service calls with the same arguments and buffers, and write the same
// trace lines as the reference does.
//
// What this cannot see: the reference procedures link the library's own host cells, message
// mechanism and field renderer (src/host, src/diag), so a fault there shows on both sides alike
// and the two still agree. Those are checked against values derived by hand: the records in
// message_test.cpp and each routine's tests, the fields in render_test.cpp (and, where gfortran
// is found at configure time, against its formatted output in gfortran_crosscheck_test.cpp).
#include "reference/equivalence.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using vt::equivalence::outcome;
using vt::equivalence::Routine;
using vt::equivalence::Run;
using vt::equivalence::Size;

class Equivalence : public ::testing::TestWithParam<Routine> {};

// Stops at the first seed that differs: one difference repeats over many seeds.
void expectEquivalent(Routine r, Size size, std::uint64_t seeds, std::uint64_t firstSeed = 1) {
  for (std::uint64_t seed = firstSeed; seed < firstSeed + seeds; ++seed) {
    const std::string library = outcome(r, seed, Run::Library, size);
    const std::string reference = outcome(r, seed, Run::Reference, size);
    ASSERT_EQ(library, reference) << vt::equivalence::name(r) << ", seed " << seed;
  }
}

TEST_P(Equivalence, SmallStatesWithChangingHosts) {
  expectEquivalent(GetParam(), Size::Small, 1500);
}

TEST_P(Equivalence, LargerStatesWithLongConsistentStretches) {
  expectEquivalent(GetParam(), Size::Large, 60);
}

TEST_P(Equivalence, QuietStatesAndOverlappingArrays) {
  expectEquivalent(GetParam(), Size::Quiet, 150);
}

// More quiet Wilson states (seeds after the ones above): stretches of rows without a warning, which
// the set-up walks in memory order, warnings inside them, gates that change later pairs'
// parameters, ln A a few units in the last place from the limit, arrays over one another.
TEST(WilsonEquivalence, MoreQuietStates) {
  expectEquivalent(Routine::GM03I, Size::Quiet, 600, 151);
}

INSTANTIATE_TEST_SUITE_P(EveryRoutine, Equivalence,
                         ::testing::ValuesIn(vt::equivalence::routines()),
                         [](const ::testing::TestParamInfo<Routine>& info) {
                           return vt::equivalence::name(info.param);
                         });

}  // namespace
