// The walk in stretches over rows of pairs: whatever order it takes the pairs in, a host that
// looks only at its service calls must see the definition's walk. Every pair is taken once;
// a pair that may call is taken in order, exactly where the definition takes it, with every
// pair before it in the definition's order already taken and none after it; each row is begun
// before its first pair and ended after its last, in row order relative to the calls; no more
// rows are open at once than the routine's row state can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pair_models/pair_sweep.hpp"

namespace {

using vorax::host::Index;
using vorax::pair_models::forEachRowInStretches;
using vorax::pair_models::kStretchRows;

enum class Shape { Triangle, SquareWithoutDiagonal, Ragged };

// A routine's rows with a scripted set of pairs that may call, recording what the walk does.
struct ScriptedRows {
  Index n;
  Shape shape;
  std::set<std::pair<Index, Index>> calling;

  std::vector<std::pair<Index, Index>> taken = {};  // every pair, in the order taken
  std::vector<std::size_t> callsAt = {};            // where in `taken` each in-order call came
  std::vector<Index> begun = {}, ended = {};
  std::set<Index> open = {};
  std::size_t mostOpen = 0;
  std::vector<std::string> faults = {};
  std::size_t quiet = 0;

  Index firstColumn(Index row) const {
    if (shape == Shape::Triangle) return row + 1;
    if (shape == Shape::Ragged) return 1 + row % 3;
    return 1;
  }
  Index lastColumn(Index row) const {
    if (shape == Shape::Ragged) return n - row % 5;
    return n;
  }
  bool skipped(Index row, Index column) const {
    return shape == Shape::SquareWithoutDiagonal && row == column;
  }
  bool mayCall(Index row, Index column) const {
    return !skipped(row, column) && calling.count({row, column}) > 0;
  }
  void take(Index row, Index column) {
    if (!open.count(row)) faults.push_back("pair of a row not begun");
    if (!skipped(row, column)) taken.emplace_back(row, column);
  }
  void pairInOrder(Index row, Index column) {
    if (mayCall(row, column)) callsAt.push_back(taken.size());
    take(row, column);
  }
  void quietPair(Index row, Index column) {
    if (mayCall(row, column)) faults.push_back("a pair that may call taken quietly");
    ++quiet;
    take(row, column);
  }
  void beginRow(Index row) {
    if (open.count(row)) faults.push_back("row begun twice");
    begun.push_back(row);
    open.insert(row);
    mostOpen = open.size() > mostOpen ? open.size() : mostOpen;
  }
  void endRow(Index row) {
    if (!open.count(row)) faults.push_back("row ended before it was begun");
    ended.push_back(row);
    open.erase(row);
  }
  void prefetchColumn(Index, Index, Index) const {}
};

// The definition's walk of the same rows: pairs row by row, column by column.
std::vector<std::pair<Index, Index>> definitionOrder(const ScriptedRows& rows) {
  std::vector<std::pair<Index, Index>> pairs;
  for (Index r = 1; r <= rows.n; ++r) {
    for (Index c = rows.firstColumn(r); c <= rows.lastColumn(r); ++c) {
      if (!rows.skipped(r, c)) pairs.emplace_back(r, c);
    }
  }
  return pairs;
}

// splitmix64, for the scripted calls.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void expectDefinitionSeenAtEveryCall(ScriptedRows rows, bool reorderable) {
  const auto definition = definitionOrder(rows);
  forEachRowInStretches(1, rows.n, reorderable, rows);
  ASSERT_TRUE(rows.faults.empty()) << rows.faults.front();
  EXPECT_LE(rows.mostOpen, static_cast<std::size_t>(kStretchRows));

  // Every row begun and ended once, in row order.
  std::vector<Index> allRows;
  for (Index r = 1; r <= rows.n; ++r) allRows.push_back(r);
  EXPECT_EQ(rows.begun, allRows);
  EXPECT_EQ(rows.ended, allRows);

  // Each call comes after exactly the pairs the definition takes before it, and between two
  // calls the same pairs are taken, in whatever order.
  std::vector<std::size_t> definitionCalls;
  for (std::size_t k = 0; k < definition.size(); ++k) {
    if (rows.mayCall(definition[k].first, definition[k].second)) definitionCalls.push_back(k);
  }
  ASSERT_EQ(rows.callsAt, definitionCalls);
  ASSERT_EQ(rows.taken.size(), definition.size());
  std::size_t from = 0;
  definitionCalls.push_back(definition.size());
  for (const std::size_t call : definitionCalls) {
    const std::multiset<std::pair<Index, Index>> walked(rows.taken.begin() + from,
                                                        rows.taken.begin() + call);
    const std::multiset<std::pair<Index, Index>> defined(definition.begin() + from,
                                                         definition.begin() + call);
    ASSERT_EQ(walked, defined) << "between the calls ending at pair " << call;
    if (call < definition.size()) {
      EXPECT_EQ(rows.taken[call], definition[call]);
    }
    from = call + 1;
  }
}

TEST(PairWalk, EveryCallSeesTheDefinitionsWalk) {
  struct Case {
    Shape shape;
    Index n;
    int callsPerThousand;
  };
  const Case cases[] = {
      {Shape::Triangle, 0, 0},
      {Shape::Triangle, 1, 0},
      {Shape::Triangle, 2, 1000},
      {Shape::Triangle, 9, 0},
      {Shape::Triangle, 40, 0},
      {Shape::Triangle, 40, 3},
      {Shape::Triangle, 40, 30},
      {Shape::Triangle, 40, 300},
      {Shape::Triangle, 40, 1000},
      {Shape::SquareWithoutDiagonal, 1, 0},
      {Shape::SquareWithoutDiagonal, 17, 0},
      {Shape::SquareWithoutDiagonal, 33, 5},
      {Shape::SquareWithoutDiagonal, 33, 60},
      {Shape::SquareWithoutDiagonal, 33, 1000},
      {Shape::Ragged, 23, 0},
      {Shape::Ragged, 23, 20},
      {Shape::Ragged, 23, 200},
      {Shape::Triangle, 150, 1},
  };
  std::uint64_t state = 12345;
  for (const Case& c : cases) {
    for (int draw = 0; draw < 20; ++draw) {
      ScriptedRows rows{.n = c.n, .shape = c.shape, .calling = {}};
      for (Index r = 1; r <= c.n; ++r) {
        for (Index col = 1; col <= c.n; ++col) {
          if (static_cast<int>(nextRandom(state) % 1000) < c.callsPerThousand) {
            rows.calling.insert({r, col});
          }
        }
      }
      SCOPED_TRACE(testing::Message()
                   << "shape " << static_cast<int>(c.shape) << ", n " << c.n
                   << ", calls per thousand " << c.callsPerThousand << ", draw " << draw);
      expectDefinitionSeenAtEveryCall(rows, true);
      expectDefinitionSeenAtEveryCall(rows, false);
    }
  }
}

// Where the walk may not reorder, it takes every pair in order.
TEST(PairWalk, NotReorderableTakesEveryPairInOrder) {
  ScriptedRows rows{.n = 12, .shape = Shape::Triangle, .calling = {}};
  forEachRowInStretches(1, rows.n, false, rows);
  EXPECT_EQ(rows.taken, definitionOrder(rows));
  EXPECT_EQ(rows.quiet, 0U);
}

}  // namespace
