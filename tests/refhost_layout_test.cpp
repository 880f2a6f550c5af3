// The reference host's layout helpers: text cells, pair and record positions, and arrays placed
// from the library's table. Expected values are worked out by hand from the layout rules.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "support/host.hpp"

namespace {

using vorax::refhost::Extent;

std::string cellBytes(std::int64_t cell) {
  char bytes[8];
  std::memcpy(bytes, &cell, sizeof bytes);
  return std::string(bytes, 8);
}

TEST(TextCell, FourCharactersFromTheCellsPositionThenBlanks) {
  struct Row {
    const char* text;
    std::size_t cell;
    const char* bytes;  // ';' marks the end, so trailing blanks show
  } const rows[] = {
      {"H2O", 0, "H2O     ;"},       {"ABCDEFGHI", 1, "EFGH    ;"}, {"ABCDEFGHI", 2, "I       ;"},
      {"ABCDEFGHI", 3, "        ;"}, {"", 0, "        ;"},          {"ABCD", 0, "ABCD    ;"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(cellBytes(vorax::refhost::textCell(r.text, r.cell)) + ";", r.bytes)
        << r.text << " cell " << r.cell;
  }
}

TEST(Positions, PairAndRecordElementsCountFromOne) {
  // n = 3: pair (2, 3) of data set 2 is pair 2 + 3 * 2 + 9 * 1 = 17; with 7 values its value 4
  // is element 4 + 7 * 16 = 116.
  EXPECT_EQ(vorax::refhost::pairIndex(3, 2, 3, 2), 17);
  EXPECT_EQ(vorax::refhost::pairElement(7, 3, 4, 2, 3, 2), 116);
  EXPECT_EQ(vorax::refhost::pairElement(1, 3, 1, 1, 1, 1), 1);
  // Records of 10 values, n = 3: value 5 of component 2 of data set 2 is 5 + 10 * (3 + 1) = 45.
  EXPECT_EQ(vorax::refhost::componentElement(10, 3, 5, 2, 2), 45);
}

class PlaceFromTable : public vt::HostTest {};

TEST_F(PlaceFromTable, SizeFollowsTheShapeAndTheSlotPointsAtTheArray) {
  const Extent e{.n = 3, .nset = 2, .groups = 4};
  const vorax::refhost::Block wilson = vorax::refhost::place(VORAX_ARRAY(GM03I_PARAMETERS), e);
  EXPECT_EQ(wilson.size(), 7u * 3 * 3 * 2);
  EXPECT_EQ(HOST_PLOC[480 - 1], wilson.slotValue());
  EXPECT_EQ(vorax::refhost::cellsOf(VORAX_ARRAY(GM03I_FLAGS), e), 3u * 2);
  EXPECT_EQ(vorax::refhost::cellsOf(VORAX_ARRAY(GM02_FILL_DIVISOR), e), 3u);
  EXPECT_EQ(vorax::refhost::cellsOf(VORAX_ARRAY(GM13G_GROUP_VOLUME), e), 4u * 2);
  EXPECT_EQ(vorax::refhost::cellsOf(VORAX_ARRAY(GM13G_COUNTS), e), 4u * 3 * 2);
  EXPECT_EQ(vorax::refhost::cellsOf(VORAX_ARRAY(GM11PS_ATOM_COUNTS), e), 10u * 3 * 2);
}

// An array's size from counts that no array can have is -1, never a size that wrapped around:
// a host that places arrays by vorax_array_cells cannot place one smaller than a routine reads.
TEST(ArrayCells, ACountNegativeOrASizeBeyond64BitsIsMinusOne) {
  const std::int64_t big = 3037000500;  // big * big exceeds 2^63 - 1 = 9223372036854775807
  struct Row {
    std::int64_t shape, cells, n, groups, nset, expected;
  } const rows[] = {
      {VORAX_SHAPE_ORDERED_PAIR, 8, 2, 0, std::int64_t{1} << 61, -1},  // 8 * 4 * 2^61 = 2^66
      {VORAX_SHAPE_ORDERED_PAIR, 8, 2, 0, std::int64_t{1} << 58, -1},  // 32 * 2^58 = 2^63
      {VORAX_SHAPE_ORDERED_PAIR, 8, 2, 0, (std::int64_t{1} << 58) - 1, INT64_MAX - 31},
      {VORAX_SHAPE_ORDERED_PAIR, 1, big, 0, 1, -1},
      {VORAX_SHAPE_ORDERED_PAIR, 1, big - 1, 0, 1, (big - 1) * (big - 1)},
      {VORAX_SHAPE_ORDERED_PAIR, 8, std::int64_t{1} << 31, 0, 1, -1},  // 2^65, not 0
      {VORAX_SHAPE_COMPONENT, 1, -1, 0, 1, -1},
      {VORAX_SHAPE_COMPONENT, 1, 3, 0, -2, -1},
      {VORAX_SHAPE_COMPONENT_GROUP, 1, 3, std::int64_t{1} << 62, 2, -1},
      {VORAX_SHAPE_GROUP, 1, 0, 5, 2, 10},
      {VORAX_SHAPE_COMPONENT_ONCE, 2, INT64_MAX / 2, 0, 1, INT64_MAX / 2 * 2},
      {VORAX_SHAPE_COMPONENT_ONCE, 2, INT64_MAX / 2 + 1, 0, 1, -1},
      {VORAX_SHAPE_ORDERED_PAIR, 0, big, 0, 1, 0},
      {99, 1, 3, 0, 1, 0},  // no such shape
  };
  for (const Row& r : rows) {
    EXPECT_EQ(vorax_array_cells(r.shape, r.cells, r.n, r.groups, r.nset), r.expected)
        << "shape " << r.shape << ", " << r.cells << " cells, n " << r.n << ", groups " << r.groups
        << ", nset " << r.nset;
  }
}

// Sizes the host cannot lay out are refused before anything is placed: no mapping, no slot.
TEST_F(PlaceFromTable, AnArrayTooLargeToExistIsRefusedAndNothingIsPlaced) {
  HOST_PLOC[481 - 1] = 12345;
  EXPECT_THROW(vorax::refhost::place(VORAX_ARRAY(GM15_PARAMETERS),
                                     Extent{.n = 2, .nset = std::int64_t{1} << 61}),
               std::length_error);
  EXPECT_THROW(vorax::refhost::place(481, (std::size_t{1} << 61) + 1024), std::bad_alloc);
  EXPECT_THROW(vorax::refhost::allocate(std::size_t{1} << 62), std::bad_alloc);
  EXPECT_EQ(HOST_PLOC[481 - 1], 12345);
}

// An array reads as zeros when placed, wherever the host puts it (in HOST_WORK, on the heap, in a
// mapping of its own for a large one), also where an earlier problem's arrays were written.
TEST_F(PlaceFromTable, EveryArrayStartsAtZeroWhereverItIsPlaced) {
  const std::size_t sizes[] = {100, std::size_t{1} << 17, std::size_t{1} << 19};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < std::size(sizes); ++k) {
      const auto slot = static_cast<vorax::refhost::Index>(k + 1);
      const vorax::refhost::Block b = vorax::refhost::place(slot, sizes[k]);
      ASSERT_EQ(b.size(), sizes[k]);
      const std::int64_t* cells = b.data();
      EXPECT_TRUE(std::all_of(cells, cells + b.size(), [](std::int64_t c) { return c == 0; }))
          << sizes[k] << " cells, round " << round;
      b.fillInteger(-1);
    }
    vorax::refhost::reset();
  }
}

// Counted trace lines (the benchmarks' mode): nothing is kept, every line is counted and its
// bytes summed, eight at a time in little-endian words and the rest one by one; reset() goes
// back to keeping them.
TEST(UnitLines, CountedLinesAreCountedAndReadButNotKept) {
  vorax::refhost::reset();
  vorax::refhost::setUnitLines(vorax::refhost::UnitLines::Counted);
  const std::int32_t unit = 6;
  const std::int64_t two = 2, nine = 9;
  HOST_UNITWRITE(&unit, "AB", &two);
  HOST_UNITWRITE(&unit, "ABCDEFGHI", &nine);
  EXPECT_TRUE(vorax::refhost::unitLines().empty());
  EXPECT_TRUE(vorax::refhost::serviceCalls().empty());
  EXPECT_EQ(vorax::refhost::unitLineCount(), 2U);
  EXPECT_EQ(vorax::refhost::unitLineChecksum(),
            std::uint64_t{0x41 + 0x42} + 0x4847464544434241U + 0x49U);
  vorax::refhost::clearLogs();
  EXPECT_EQ(vorax::refhost::unitLineCount(), 0U);
  EXPECT_EQ(vorax::refhost::unitLineChecksum(), 0U);

  vorax::refhost::reset();
  HOST_UNITWRITE(&unit, "AB", &two);
  ASSERT_EQ(vorax::refhost::unitLines().size(), 1U);
  EXPECT_EQ(vorax::refhost::unitLines()[0].text, "AB");
  EXPECT_EQ(vorax::refhost::unitLineCount(), 1U);
  vorax::refhost::reset();
}

}  // namespace
