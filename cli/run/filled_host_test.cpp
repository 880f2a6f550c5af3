// Filling the host from a problem, with arrays that span several of the ranges the host is filled
// in: every cell holds what the file gives, or else the value every pair vector holds unless
// given, or else the host's default; and the given values are given back once the host holds
// them, though which cells were given is kept.
#include "run/filled_host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "core/cell_values.hpp"
#include "core/zero_pages.hpp"
#include "reading/load.hpp"
#include "vorax_layout.h"

namespace vorax::cli {
namespace {

using nlohmann::json;

std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

std::string id(Index i) {
  std::string text = "C";
  text += std::to_string(i);
  return text;
}

json components(Index n) {
  json list = json::array();
  for (Index i = 1; i <= n; ++i) list.push_back({{"id", id(i)}});
  return list;
}

Problem read(const json& doc) {
  LoadResult r = parseProblem(doc.dump(), "fill.json");
  EXPECT_TRUE(r.ok) << (r.errorLines().empty() ? "" : r.errorLines().front());
  return std::move(r.problem);
}

const PlacedArray& placedAt(const FilledHost& host, Index slot) {
  for (const PlacedArray& p : host.arrays()) {
    if (p.array->slot == slot) return p;
  }
  ADD_FAILURE() << "no array at slot " << slot;
  return host.arrays().front();
}

TEST(CellValues, ReadZeroUntilSetAndKeepWhatIsNotReleased) {
  const std::size_t n = 3000;  // almost six 4 KiB pages
  CellValues x;
  x.assign(n);
  EXPECT_EQ(x.size(), n);
  for (std::size_t k : {std::size_t{0}, std::size_t{511}, std::size_t{512}, n - 1}) {
    EXPECT_EQ(bitsOf(x[k]), 0u) << k;
  }
  for (std::size_t k = 0; k < n; ++k) x.set(k, static_cast<double>(k) + 0.5);

  // A page that holds cells on both sides of the end stays: the cells from the end on still
  // read, in the values and in a copy of them.
  x.releaseBelow(700);
  const CellValues copy = x;
  for (std::size_t k = 700; k < n; ++k) {
    ASSERT_EQ(x[k], static_cast<double>(k) + 0.5) << k;
    ASSERT_EQ(copy[k], static_cast<double>(k) + 0.5) << k;
  }
  x.releaseBelow(n);
  x.clear();
  EXPECT_TRUE(x.empty());
  EXPECT_EQ(copy[n - 1], static_cast<double>(n - 1) + 0.5);
}

// The pages read as zeros and keep what is written; the memory moves with its owner; giving
// back the front keeps a page partly past it; no room is std::bad_alloc.
TEST(ZeroPages, ReadZeroKeepWhatIsWrittenAndGiveBackWholePagesOnly) {
  const std::size_t page = ZeroPages::pageBytes();
  ZeroPages z(3 * page + 100);
  ASSERT_EQ(z.bytes(), 4 * page);
  auto* bytes = static_cast<unsigned char*>(z.data());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[4 * page - 1], 0);
  bytes[page + 7] = 42;
  bytes[3 * page] = 9;

  ZeroPages owner(std::move(z));
  EXPECT_EQ(z.data(), nullptr);
  EXPECT_EQ(owner.data(), bytes);
  owner.releaseFront(page + 8);
  EXPECT_EQ(bytes[page + 7], 42);
  EXPECT_EQ(bytes[3 * page], 9);

  EXPECT_THROW(ZeroPages(static_cast<std::size_t>(-1) - 10), std::bad_alloc);
  EXPECT_THROW(ZeroPages(std::size_t{1} << 62), std::bad_alloc);
}

// NRTL over 100 components: 8 values for each of 10,000 pairs, 80,000 cells. Value 3 (alpha)
// holds 0.3 unless given, every other value 0; pair (i, j) is element v + 8 (i + 100 (j - 1) - 1).
TEST(HostFill, PairArrayHoldsGivenValuesThenTheDefaultOfAFactorNotGivenThenZero) {
  const Index n = 100;
  const json doc = {
      {"components", components(n)},
      {"nrtl",
       {{"pairs",
         {{{"pair", {id(1), id(2)}}, {"v2", 1.5}, {"alpha", 0.2}},
          {{"pair", {id(2), id(1)}}, {"alpha", -0.0}},  // -0 is a value given, not 0.3
          // Pair 8192, (92, 82): its value 8 is element 65536; pair 8193 begins at 65537.
          {{"pair", {id(92), id(82)}}, {"v8", 4.25}},
          {{"pair", {id(93), id(82)}}, {"v1", -1.0}},
          {{"pair", {id(100), id(100)}}, {"v4", 7.0}}}}}}};
  Problem p = read(doc);
  const FilledHost host(p, refhost::Mode::Plain);
  const PlacedArray& nrtl = placedAt(host, VORAX_GM15_PARAMETERS_SLOT);
  ASSERT_EQ(nrtl.block.size(), 80000u);

  auto element = [&](Index i, Index j, Index v) { return v + 8 * (i + n * (j - 1) - 1); };
  std::vector<double> expected(80000, 0.0);
  for (Index j = 1; j <= n; ++j) {
    for (Index i = 1; i <= n; ++i) expected[element(i, j, 3) - 1] = 0.3;
  }
  expected[element(1, 2, 2) - 1] = 1.5;
  expected[element(1, 2, 3) - 1] = 0.2;
  expected[element(2, 1, 3) - 1] = -0.0;
  expected[element(92, 82, 8) - 1] = 4.25;
  expected[element(93, 82, 1) - 1] = -1.0;
  expected[element(100, 100, 4) - 1] = 7.0;
  ASSERT_EQ(element(92, 82, 8), 65536);
  for (Index k = 1; k <= 80000; ++k) {
    ASSERT_EQ(bitsOf(nrtl.block.real(k)), bitsOf(expected[k - 1])) << "element " << k;
  }

  const GivenValues& given = p.values.at(sourceKey(*nrtl.routine, *nrtl.array));
  EXPECT_TRUE(given.x.empty());  // given back
  EXPECT_EQ(given.count, 6u);
  EXPECT_TRUE(given.has(element(2, 1, 3)));
  EXPECT_FALSE(given.has(element(2, 1, 2)));
}

// The same over 400 components: 1,280,000 cells, an array large enough to be filled by several
// threads, in 20 ranges of 65,536 cells, its values given back each 1,048,576 cells. Pair (i, j)
// begins at element 8 (i + 400 (j - 1) - 1) + 1: pair 8192 (192, 21) ends the first range, at
// 65,536; pair 131073 (273, 328) begins at 1,048,577, past the first values given back; pair
// 160000 (400, 400) is the last.
TEST(HostFill, LargePairArrayFilledOnSeveralThreadsHoldsTheSameCells) {
  const Index n = 400;
  auto element = [&](Index i, Index j, Index v) { return v + 8 * (i + n * (j - 1) - 1); };
  ASSERT_EQ(element(192, 21, 8), 65536);
  ASSERT_EQ(element(273, 328, 1), 1048577);
  ASSERT_EQ(element(400, 400, 8), 1280000);
  const json doc = {{"components", components(n)},
                    {"nrtl",
                     {{"pairs",
                       {{{"pair", {id(1), id(2)}}, {"v2", 1.5}, {"alpha", 0.2}},
                        {{"pair", {id(192), id(21)}}, {"v8", 2.5}, {"alpha", -0.0}},
                        {{"pair", {id(193), id(21)}}, {"v1", -3.0}},
                        {{"pair", {id(273), id(328)}}, {"v1", 4.0}, {"alpha", 0.47}},
                        {{"pair", {id(400), id(400)}}, {"v4", 7.0}, {"v8", -8.0}}}}}}};
  Problem p = read(doc);
  const FilledHost host(p, refhost::Mode::Plain);
  const PlacedArray& nrtl = placedAt(host, VORAX_GM15_PARAMETERS_SLOT);
  ASSERT_EQ(nrtl.block.size(), 1280000u);

  std::vector<double> expected(1280000, 0.0);
  for (Index j = 1; j <= n; ++j) {
    for (Index i = 1; i <= n; ++i) expected[element(i, j, 3) - 1] = 0.3;
  }
  expected[element(1, 2, 2) - 1] = 1.5;
  expected[element(1, 2, 3) - 1] = 0.2;
  expected[element(192, 21, 8) - 1] = 2.5;
  expected[element(192, 21, 3) - 1] = -0.0;
  expected[element(193, 21, 1) - 1] = -3.0;
  expected[element(273, 328, 1) - 1] = 4.0;
  expected[element(273, 328, 3) - 1] = 0.47;
  expected[element(400, 400, 4) - 1] = 7.0;
  expected[element(400, 400, 8) - 1] = -8.0;
  const auto* cells = reinterpret_cast<const std::int64_t*>(nrtl.block.data());
  for (std::size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(static_cast<std::uint64_t>(cells[k]), bitsOf(expected[k])) << "element " << k + 1;
  }
  const GivenValues& given = p.values.at(sourceKey(*nrtl.routine, *nrtl.array));
  EXPECT_TRUE(given.x.empty());
  EXPECT_EQ(given.count, 9u);
}

// Source blocks of the combined record, 12 values per component and data set, over 600
// components and 10 data sets: 72,000 cells, each the marker unless given. Value c of component
// i in data set s is element c + 12 ((s - 1) 600 + i - 1).
TEST(HostFill, MarkerFilledArrayHoldsTheProblemsMarkerWhereNothingIsGiven) {
  const Index n = 600;
  const double marker = -7.5e20;
  json block = json::array();
  for (int c = 1; c <= 12; ++c) block.push_back(100.0 + c);
  const json doc = {{"components", components(n)},
                    {"datasets", 10},
                    {"host", {{"missing_value_marker", marker}}},
                    {"combined_record",
                     {{"components",
                       {{{"component", id(1)}, {"dataset", 1}, {"block1", block}},
                        // Elements 65533 to 65544: across the first range's end.
                        {{"component", id(62)}, {"dataset", 10}, {"block1", block}}}}}}};
  Problem p = read(doc);
  const FilledHost host(p, refhost::Mode::Plain);
  const PlacedArray& block1 = placedAt(host, VORAX_CSMOSI_BLOCK1_SLOT);
  ASSERT_EQ(block1.block.size(), 72000u);

  auto element = [&](Index c, Index i, Index s) { return c + 12 * ((s - 1) * n + i - 1); };
  std::vector<double> expected(72000, marker);
  for (Index c = 1; c <= 12; ++c) {
    expected[element(c, 1, 1) - 1] = 100.0 + static_cast<double>(c);
    expected[element(c, 62, 10) - 1] = 100.0 + static_cast<double>(c);
  }
  ASSERT_EQ(element(1, 62, 10), 65533);
  for (Index k = 1; k <= 72000; ++k) {
    ASSERT_EQ(bitsOf(block1.block.real(k)), bitsOf(expected[k - 1])) << "element " << k;
  }
  // A block that nothing gives holds only the marker.
  const PlacedArray& block5 = placedAt(host, VORAX_CSMOSI_BLOCK5_SLOT);
  for (Index k = 1; k <= 72000; ++k) ASSERT_EQ(block5.block.real(k), marker) << "element " << k;
}

// The four group-size routines each take the file's group counts into an array of their own:
// every one holds them, not only the first filled. Group k of component i is element
// (i - 1) 3 + k with three groups.
TEST(HostFill, EveryArrayThatTakesTheSameValuesHoldsThem) {
  const json doc = {{"components", components(2)},
                    {"routines", {"GM11PS", "GM11VT", "GM13G", "GM13L"}},
                    {"unifac",
                     {{"groups",
                       {{{"name", "CH3"}, {"R", 0.9011}, {"Q", 0.848}},
                        {{"name", "CH2"}, {"R", 0.6744}, {"Q", 0.540}},
                        {{"name", "OH"}, {"R", 1.0}, {"Q", 1.2}}}},
                      {"components",
                       {{{"component", id(1)}, {"groups", {{"CH3", 1}, {"CH2", 1}, {"OH", 1}}}},
                        {{"component", id(2)}, {"groups", {{"CH3", 2}, {"CH2", 4}}}}}}}}};
  Problem p = read(doc);
  const FilledHost host(p, refhost::Mode::Plain);
  const double expected[] = {1, 1, 1, 2, 4, 0};
  for (Index slot : {VORAX_GM11PS_COUNTS_SLOT, VORAX_GM11VT_COUNTS_SLOT, VORAX_GM13G_COUNTS_SLOT,
                     VORAX_GM13L_COUNTS_SLOT}) {
    const refhost::Block& counts = placedAt(host, slot).block;
    ASSERT_EQ(counts.size(), 6u) << "slot " << slot;
    for (Index k = 1; k <= 6; ++k) {
      EXPECT_EQ(counts.real(k), expected[k - 1]) << "slot " << slot << ", element " << k;
    }
  }
}

}  // namespace
}  // namespace vorax::cli
