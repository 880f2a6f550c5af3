// A table row's compact storage (report/report.hpp): whatever form a row is kept in, its cells
// read back as they were set, by index and walked along in order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "report/report.hpp"

namespace vorax::cli {
namespace {

Cell kept(double x, Category c = Category::Absent) {
  return Cell{.used = true, .changed = false, .category = c, .after = x, .before = x};
}
Cell changed(double after, double before, Category c = Category::Filled) {
  return Cell{.used = true, .changed = true, .category = c, .after = after, .before = before};
}

void expectSame(const Cell& got, const Cell& want, std::size_t k) {
  EXPECT_EQ(got.used, want.used) << "cell " << k;
  EXPECT_EQ(got.changed, want.changed) << "cell " << k;
  EXPECT_EQ(got.givenBlank, want.givenBlank) << "cell " << k;
  EXPECT_EQ(got.category, want.category) << "cell " << k;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.after), std::bit_cast<std::uint64_t>(want.after))
      << "cell " << k;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.before), std::bit_cast<std::uint64_t>(want.before))
      << "cell " << k;
}

void expectRow(const Cells& cells, const std::vector<Cell>& want) {
  ASSERT_EQ(cells.size(), want.size());
  std::size_t k = 0;
  for (const Cell& c : cells) {
    expectSame(c, want[k], k);
    expectSame(cells[k], want[k], k);
    EXPECT_EQ(cells.category(k), want[k].category) << "cell " << k;
    EXPECT_EQ(cells.changed(k), want[k].changed) << "cell " << k;
    EXPECT_EQ(cells.used(k), want[k].used) << "cell " << k;
    ++k;
  }
  EXPECT_EQ(k, want.size());
}

TEST(Cells, ReadBackAsSetInEveryForm) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Cell unused{.used = false, .category = Category::NotPart};
  Cell blank = changed(0.3, 0.0);
  blank.givenBlank = true;
  const std::vector<std::vector<Cell>> rows = {
      // Most cells hold one value: kept once, the others listed with their column.
      {kept(0), kept(0), changed(0.5, 0), kept(0), kept(-0.0), unused, kept(0), changed(1, 2),
       kept(0), kept(0), kept(0), kept(0)},
      // Every cell a value of its own (NaN and -0 among them): one value per cell.
      {changed(1, 0), kept(2, Category::Untouched), changed(3, nan), kept(nan), kept(-0.0), blank},
      // A value changed at the first and the last column only.
      {changed(7, 8), kept(0), kept(0), kept(0), kept(0), changed(7, 9)},
      // Every cell that changed held the same before (a result written over zeros): that value
      // once; 0 and -0 are not the same.
      {changed(1, 0), kept(5), changed(2, 0), changed(3, 0, Category::Set), kept(0)},
      {changed(1, 0), changed(2, -0.0), changed(3, 0)},
      {},
  };
  for (const auto& row : rows) {
    Cells pushed;
    for (const Cell& c : row) pushed.push_back(c);
    pushed.finish();
    expectRow(pushed, row);
    // Set in place, in column order, as the tables are built.
    Cells placed(row.size());
    for (std::size_t k = 0; k < row.size(); ++k) placed.set(k, row[k]);
    placed.finish();
    expectRow(placed, row);
  }
}

TEST(Cells, ASetOutOfColumnOrderOrAgainKeepsTheLastCell) {
  std::vector<Cell> row(8, kept(0));
  Cells cells(row.size());
  // Backwards, then cell 5 first changed and set again unchanged, cell 1 changed twice.
  for (std::size_t k = row.size(); k-- > 0;) cells.set(k, changed(10.0 + k, 20.0 + k));
  for (std::size_t k = 0; k < row.size(); ++k) row[k] = changed(10.0 + k, 20.0 + k);
  cells.set(5, kept(0));
  row[5] = kept(0);
  cells.set(1, changed(4, 3));
  row[1] = changed(4, 3);
  expectRow(cells, row);
  cells.finish();
  expectRow(cells, row);
  // A finished row set again goes back to a value per cell and reads the same.
  cells.set(0, kept(0));
  row[0] = kept(0);
  expectRow(cells, row);
}

TEST(Cells, ARowWhoseChangedCellsHeldOneValueSetAgain) {
  std::vector<Cell> row = {changed(1, 0), kept(0), changed(2, 0), changed(3, 0)};
  Cells cells(row.size());
  for (std::size_t k = 0; k < row.size(); ++k) cells.set(k, row[k]);
  cells.finish();
  expectRow(cells, row);
  // Each cell that changed keeps its value before; a cell set anew has its own.
  cells.set(1, changed(4, 9));
  row[1] = changed(4, 9);
  cells.set(3, kept(3));
  row[3] = kept(3);
  expectRow(cells, row);
  cells.finish();
  expectRow(cells, row);
}

}  // namespace
}  // namespace vorax::cli
