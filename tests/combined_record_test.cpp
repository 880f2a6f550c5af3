// Combined component record: five twelve-value source blocks laid end to end, missing values
// not copied, work cells cleared.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/records.hpp"

namespace vt {
namespace {

namespace rh = vorax::refhost;
constexpr double kMarker = 1.0e35;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The arrays of n components and nset data sets: every source value distinct, the combined
// records and the work cells holding the canary.
struct CombinedRecord {
  RecordBlock combined;
  std::vector<RecordBlock> sources;
  ComponentBlock work;
  Index nset;
  CombinedRecord(Index n, Index datasets)
      : combined(1351, 60, n, datasets), work(1360, n, datasets), nset(datasets) {
    rh::setComponentCount(n);
    rh::setMarker(kMarker);
    for (Index b = 1; b <= 5; ++b) sources.emplace_back(1351 + b, 12, n, datasets);
    combined.block.fillInteger(kCanary);
    work.block.fillInteger(kCanary);
    for (Index s = 1; s <= datasets; ++s)
      for (Index i = 1; i <= n; ++i)
        for (Index b = 1; b <= 5; ++b)
          for (Index m = 1; m <= 12; ++m) source(b).set(m, i, s, given(b, m, i, s));
  }
  static double given(Index b, Index m, Index i, Index s) {
    return static_cast<double>(1000 * s + 100 * i + 12 * (b - 1) + m) + 0.5;
  }
  const RecordBlock& source(Index b) const { return sources[static_cast<std::size_t>(b - 1)]; }
  void run() const { VORAX_CSMOSI(&nset); }
};

using CombinedRecordTest = HostTest;

TEST_F(CombinedRecordTest, RecordIsTheFiveBlocksEndToEnd) {
  const CombinedRecord c(2, 1);
  c.run();
  for (Index i = 1; i <= 2; ++i) {
    for (Index b = 1; b <= 5; ++b)
      for (Index m = 1; m <= 12; ++m)
        EXPECT_EQ(c.combined(12 * (b - 1) + m, i, 1), CombinedRecord::given(b, m, i, 1))
            << "component " << i << " block " << b << " value " << m;
    EXPECT_EQ(c.work.raw(i, 1), 0);  // eight zero bytes
  }
}

struct SourceRow {
  const char* what;
  std::int64_t pattern;
  bool copied;
};

TEST_F(CombinedRecordTest, ValueEqualToTheMarkerInMagnitudeIsNotCopied) {
  const SourceRow rows[] = {
      {"the marker", std::bit_cast<std::int64_t>(kMarker), false},
      {"the negated marker", std::bit_cast<std::int64_t>(-kMarker), false},
      {"just below the marker", std::bit_cast<std::int64_t>(std::nextafter(kMarker, 0.0)), true},
      {"a quiet NaN", std::bit_cast<std::int64_t>(kNaN), true},
      {"a signalling NaN", 0x7ff0000000000001, true},
      {"a negative NaN with payload", static_cast<std::int64_t>(0xfff800000000abcdULL), true},
      {"-0.0", std::bit_cast<std::int64_t>(-0.0), true},
      {"infinity", std::bit_cast<std::int64_t>(-kInf), true},
  };
  for (const SourceRow& row : rows) {
    SCOPED_TRACE(row.what);
    rh::reset();
    const CombinedRecord c(2, 1);
    const Index m = 7;
    c.source(3).setRaw(m, 2, 1, row.pattern);
    c.run();
    EXPECT_EQ(c.combined.raw(24 + m, 2, 1), row.copied ? row.pattern : kCanary);
    EXPECT_EQ(c.combined(24 + m - 1, 2, 1), CombinedRecord::given(3, m - 1, 2, 1));
    EXPECT_EQ(c.combined(24 + m + 1, 2, 1), CombinedRecord::given(3, m + 1, 2, 1));
    EXPECT_EQ(c.combined(24 + m, 1, 1), CombinedRecord::given(3, m, 1, 1));
  }
}

TEST_F(CombinedRecordTest, AllMissingDataSetStillClearsItsWorkCells) {
  const CombinedRecord c(2, 2);
  for (Index b = 1; b <= 5; ++b)
    for (Index i = 1; i <= 2; ++i)
      for (Index m = 1; m <= 12; ++m) c.source(b).set(m, i, 2, m % 2 == 0 ? kMarker : -kMarker);
  c.run();
  for (Index i = 1; i <= 2; ++i) {
    for (Index v = 1; v <= 60; ++v) EXPECT_EQ(c.combined.raw(v, i, 2), kCanary) << v;
    EXPECT_EQ(c.combined(60, i, 1), CombinedRecord::given(5, 12, i, 1));
    EXPECT_EQ(c.work.raw(i, 1), 0);
    EXPECT_EQ(c.work.raw(i, 2), 0);
  }
}

TEST_F(CombinedRecordTest, SecondDataSetElements) {
  // Data set 2 reads source element 12 n + 12 (i - 1) + m, writes combined-record element
  // 60 n + 60 (i - 1) + 12 (b - 1) + m and clears work cell n + i.
  const Index n = 3;
  const CombinedRecord c(n, 2);
  const Index i = 2, b = 4, m = 5;
  c.source(b).block.setReal(12 * n + 12 * (i - 1) + m, 42.25);
  c.run();
  EXPECT_EQ(c.combined.block.real(60 * n + 60 * (i - 1) + 12 * (b - 1) + m), 42.25);
  EXPECT_EQ(c.work.block.integer(n + i), 0);
}

TEST_F(CombinedRecordTest, NothingWrittenWithoutDataSetsOrComponents) {
  for (Index nset : {0, -2}) {
    SCOPED_TRACE(testing::Message() << "nset " << nset);
    rh::reset();
    CombinedRecord c(2, 1);
    c.nset = nset;
    c.run();
    for (std::int64_t cell : c.combined.block.cells()) EXPECT_EQ(cell, kCanary);
    for (std::int64_t cell : c.work.block.cells()) EXPECT_EQ(cell, kCanary);
  }
  // No component: the arrays are empty, and under guard pages any access crashes.
  rh::reset(rh::Mode::Guarded);
  const CombinedRecord c(0, 3);
  c.run();
}

// Every cell of two data sets of three components, under each placement: under guard pages a
// stray access crashes the test.
class CombinedRecordPlacedTest : public PlacedHostTest {};

TEST_P(CombinedRecordPlacedTest, WholeArraysAndASecondCall) {
  const CombinedRecord c(3, 2);
  c.source(1).set(1, 1, 1, kMarker);    // first cell of the first block
  c.source(5).set(12, 3, 2, -kMarker);  // last cell of the last block
  c.run();
  for (Index s = 1; s <= 2; ++s)
    for (Index i = 1; i <= 3; ++i) {
      for (Index b = 1; b <= 5; ++b)
        for (Index m = 1; m <= 12; ++m) {
          const Index v = 12 * (b - 1) + m;
          if ((s == 1 && i == 1 && v == 1) || (s == 2 && i == 3 && v == 60)) {
            EXPECT_EQ(c.combined.raw(v, i, s), kCanary);
          } else {
            EXPECT_EQ(c.combined(v, i, s), CombinedRecord::given(b, m, i, s));
          }
        }
      EXPECT_EQ(c.work.raw(i, s), 0);
    }
  const std::vector<std::int64_t> first = c.combined.block.cells();
  c.run();
  EXPECT_EQ(c.combined.block.cells(), first);
}

INSTANTIATE_TEST_SUITE_P(Placements, CombinedRecordPlacedTest, kPlacements, placementName);

}  // namespace
}  // namespace vt
