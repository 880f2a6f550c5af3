// The report built from a run, held against what the rules say set-up does: small problem texts
// read as the tool reads them, each routine run on the reference host with the library loaded as
// the tool loads it, and the built report's tables, cells, counts and summary checked against
// values worked out by hand.
#include "report/builder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "models/table.hpp"
#include "reading/load.hpp"
#include "run/loader.hpp"
#include "vorax/refhost.hpp"

namespace vorax::cli {
namespace {

Library& library() {
  static Library loaded(VORAX_LIBRARY);
  return loaded;
}

// A problem read, its one routine run, and the report built.
struct Built {
  Problem problem;
  std::vector<RoutineRun> runs;
  std::vector<RoutineReport> reports;
};

void build(const std::string& text, Built& b) {
  refhost::reset();
  LoadResult loaded = parseProblem(text, "builder.json");
  ASSERT_TRUE(loaded.ok) << (loaded.errors.empty() ? "" : loaded.errors.front().text());
  b.problem = std::move(loaded.problem);
  const FilledHost host(b.problem, refhost::Mode::Plain);
  b.runs.reserve(b.problem.routines.size());
  for (const RoutineSpec* r : b.problem.routines) {
    void* entry = library().routine(r->name);
    ASSERT_NE(entry, nullptr) << library().error();
    b.runs.push_back(runRoutine(b.problem, host, *r, entry));
  }
  for (const RoutineRun& run : b.runs) {
    b.reports.push_back(buildReport(b.problem, host, run, Display{}));
  }
  refhost::reset();
}

const Table* tableTitled(const RoutineReport& r, const std::string& title) {
  for (const Table& t : r.tables) {
    if (t.title == title) return &t;
  }
  return nullptr;
}

std::size_t countOf(const RoutineReport& r, Category c) {
  return categoryCounts(r)[static_cast<std::size_t>(c)];
}

// Three components, A before B before C. alpha (value 3, not given: 0.3) and value 4 (not given:
// 0) are reconciled over both sides of each pair; the side whose first component comes first in
// the list is the first side.
//   alpha: (C, A) 0.25 only, so (A, C) is filled from it; (A, B) 0.4 and (B, A) 0.5 differ, so
//   the first side's 0.4 is kept on both, with a warning; (B, C) is written out as 0.3000001,
//   within the symmetry tolerance (1e-6) of 0.3, so it counts as not given and takes (C, B)'s 0.2.
//   value 4: (A, B) and (B, A) both 1.5, equal; (A, C) 2 only, so (C, A) is filled from it.
std::string nrtl(const std::string& host) {
  return R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}],)" + host + R"(
    "nrtl": {"pairs": [
      {"pair": ["C", "A"], "alpha": 0.25},
      {"pair": ["A", "B"], "alpha": 0.4, "v4": 1.5},
      {"pair": ["B", "A"], "alpha": 0.5, "v4": 1.5},
      {"pair": ["B", "C"], "alpha": 0.3000001},
      {"pair": ["C", "B"], "alpha": 0.2},
      {"pair": ["A", "C"], "v4": 2}
    ]}})";
}

TEST(ReportBuilder, NrtlPairTablesTellWhatReconcilingDidToEachCell) {
  Built b;
  build(nrtl(""), b);
  ASSERT_EQ(b.reports.size(), 1u);
  const RoutineReport& r = b.reports[0];
  const Table* alpha = tableTitled(r, "NRTL parameters: alpha (value 3), data set 1");
  const Table* v4 = tableTitled(r, "NRTL parameters: value 4, data set 1");
  ASSERT_NE(alpha, nullptr);
  ASSERT_NE(v4, nullptr);
  for (const Table* t : {alpha, v4}) {
    EXPECT_TRUE(t->pairs);
    EXPECT_EQ(t->array, "NRTL parameters");
    EXPECT_EQ(t->dataset, 1);
    EXPECT_EQ(t->corner, "i \\ j");
    EXPECT_EQ(t->columns, (std::vector<std::string>{"A", "B", "C"}));
    ASSERT_EQ(t->rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(t->rows[i].label, t->columns[i]);
      ASSERT_EQ(t->rows[i].cells.size(), 3u);
      // The diagonal is no part of what the routine does.
      EXPECT_FALSE(t->rows[i].cells[i].used);
      EXPECT_EQ(t->rows[i].cells[i].category, Category::NotPart);
    }
  }
  EXPECT_EQ(alpha->value, "alpha");
  EXPECT_EQ(v4->value, "v4");

  struct Case {
    const Table* table;
    std::size_t i, j;  // 0-based row and column
    Category category;
    double after;
    double before;  // equal to after: unchanged
    bool givenBlank;
  };
  const std::vector<Case> cases = {
      {alpha, 0, 2, Category::Filled, 0.25, 0.3, false},      // (A, C): not given
      {alpha, 2, 0, Category::Untouched, 0.25, 0.25, false},  // (C, A): the side given
      {alpha, 0, 1, Category::Kept, 0.4, 0.4, false},         // (A, B): the first side wins
      {alpha, 1, 0, Category::Overwritten, 0.4, 0.5, false},  // (B, A): takes the first's
      {alpha, 1, 2, Category::Filled, 0.2, 0.3000001, true},  // (B, C): 0.3 written out
      {alpha, 2, 1, Category::Untouched, 0.2, 0.2, false},    // (C, B)
      {v4, 0, 1, Category::Equal, 1.5, 1.5, false},           // (A, B) and (B, A) agree
      {v4, 1, 0, Category::Equal, 1.5, 1.5, false},           //
      {v4, 0, 2, Category::Untouched, 2.0, 2.0, false},       // (A, C): the side given
      {v4, 2, 0, Category::Filled, 2.0, 0.0, false},          // (C, A): 0, not given
      {v4, 1, 2, Category::Absent, 0.0, 0.0, false},          // neither side of (B, C)
      {v4, 2, 1, Category::Absent, 0.0, 0.0, false},          //
  };
  for (const Case& c : cases) {
    const Cell cell = c.table->rows[c.i].cells[c.j];
    const std::string where =
        c.table->value + " (" + c.table->columns[c.i] + ", " + c.table->columns[c.j] + ")";
    EXPECT_TRUE(cell.used) << where;
    EXPECT_EQ(cell.category, c.category) << where;
    EXPECT_EQ(cell.after, c.after) << where;
    EXPECT_EQ(cell.before, c.before) << where;
    EXPECT_EQ(cell.changed, c.before != c.after) << where;
    EXPECT_EQ(cell.givenBlank, c.givenBlank) << where;
  }

  // The counts over both tables: six diagonal cells, and the twelve above.
  EXPECT_EQ(countOf(r, Category::NotPart), 6u);
  EXPECT_EQ(countOf(r, Category::Filled), 3u);
  EXPECT_EQ(countOf(r, Category::Kept), 1u);
  EXPECT_EQ(countOf(r, Category::Overwritten), 1u);
  EXPECT_EQ(countOf(r, Category::Untouched), 3u);
  EXPECT_EQ(countOf(r, Category::Equal), 2u);
  EXPECT_EQ(countOf(r, Category::Absent), 2u);
  EXPECT_EQ(countOf(r, Category::Default), 0u);
  EXPECT_EQ(countOf(r, Category::Set), 0u);

  // Four cells changed, each shown in a table, none outside what the routine writes.
  EXPECT_EQ(r.changed, 4u);
  EXPECT_EQ(r.unexpected, 0u);
  EXPECT_TRUE(r.changes.empty());
  // One conflict, one warning, printed, and explained at the first side's cell of alpha.
  EXPECT_EQ(r.printed, 1u);
  ASSERT_EQ(r.explanations.size(), 1u);
  const WarningExplanation& e = r.explanations[0];
  EXPECT_EQ(e.table, static_cast<int>(alpha - r.tables.data()));
  EXPECT_EQ(e.row, 0);
  EXPECT_EQ(e.column, 1);
  EXPECT_NE(e.text.find("alpha of the pair A-B"), std::string::npos) << e.text;
  EXPECT_EQ(summaryLine(r),
            "3 values filled from the other side; 1 conflict, the first side kept; 1 warning "
            "printed");
}

// The library's results never depend on its gate: with every warning declined the cells are as
// before, the conflict is still one, and the summary says the warning was not printed.
TEST(ReportBuilder, AWarningTheGateDeclinesLeavesTheCellsAsTheyWere) {
  Built printed;
  Built declined;
  build(nrtl(""), printed);
  build(nrtl(R"( "host": {"gate_answers": 0},)"), declined);
  ASSERT_EQ(declined.reports.size(), 1u);
  const RoutineReport& a = printed.reports[0];
  const RoutineReport& r = declined.reports[0];
  ASSERT_EQ(r.tables.size(), a.tables.size());
  for (std::size_t t = 0; t < a.tables.size(); ++t) {
    ASSERT_EQ(r.tables[t].rows.size(), a.tables[t].rows.size());
    for (std::size_t i = 0; i < a.tables[t].rows.size(); ++i) {
      const Cells& x = a.tables[t].rows[i].cells;
      const Cells& y = r.tables[t].rows[i].cells;
      ASSERT_EQ(x.size(), y.size());
      for (std::size_t j = 0; j < x.size(); ++j) {
        EXPECT_EQ(y[j].category, x[j].category) << a.tables[t].title << " " << i << " " << j;
        EXPECT_EQ(y[j].after, x[j].after) << a.tables[t].title << " " << i << " " << j;
      }
    }
  }
  EXPECT_EQ(countOf(r, Category::Overwritten), 1u);
  EXPECT_EQ(r.printed, 0u);
  EXPECT_EQ(r.run->gateCalls.size(), 1u);
  EXPECT_EQ(summaryLine(r),
            "3 values filled from the other side; 1 conflict, the first side kept; 1 warning not "
            "printed (the gate declined)");
}

// Wilson records each pair's coefficient order (the position of its last non-zero coefficient
// in a, b, c, d, e) and each component's no-interaction flag (1 when every pair with the
// component first has order 0): results the routine sets, cell by cell, and a summary that names
// them. (A, B) has a only: order 1; (B, C) has b: order 2; every other pair has no coefficient at
// all, order 0, and counts as not given anywhere (absent), not as set. The flags:
// A 0, B 0, and C 1, since C comes first only in pairs without coefficients. The ranges keep
// |ln A| small at the check temperatures, so there is no warning.
TEST(ReportBuilder, WilsonOrdersAndFlagsAreResultsTheRoutineSets) {
  Built b;
  build(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}],
    "wilson": {"pairs": [
      {"pair": ["A", "B"], "a": 0.5, "tlower": 300, "tupper": 400},
      {"pair": ["B", "C"], "b": 20, "tlower": 300, "tupper": 400}
    ]}})",
        b);
  ASSERT_EQ(b.reports.size(), 1u);
  const RoutineReport& r = b.reports[0];
  const Table* orders = nullptr;
  const Table* components = nullptr;
  for (const Table& t : r.tables) {
    if (t.pairs && t.value == "order") orders = &t;
    if (!t.pairs && t.array.empty()) components = &t;
  }
  ASSERT_NE(orders, nullptr);
  ASSERT_NE(components, nullptr);
  const double order[3][3] = {{0, 1, 0}, {0, 0, 2}, {0, 0, 0}};
  ASSERT_EQ(orders->rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      const Cell c = orders->rows[i].cells[j];
      if (i == j) {
        EXPECT_EQ(c.category, Category::NotPart);
        continue;
      }
      EXPECT_EQ(c.category, order[i][j] != 0 ? Category::Set : Category::Absent) << i << " " << j;
      EXPECT_EQ(c.after, order[i][j]) << i << " " << j;
    }
  }
  const auto flag =
      std::find(components->columns.begin(), components->columns.end(), "no-interaction flag");
  ASSERT_NE(flag, components->columns.end());
  const auto k = static_cast<std::size_t>(flag - components->columns.begin());
  const double flags[3] = {0, 0, 1};
  ASSERT_EQ(components->rows.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(components->rows[i].label, std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(components->rows[i].cells[k].category, Category::Set) << i;
    EXPECT_EQ(components->rows[i].cells[k].after, flags[i]) << i;
  }
  EXPECT_EQ(countOf(r, Category::Set), 5u);
  EXPECT_EQ(countOf(r, Category::Absent), 4u);
  EXPECT_EQ(r.printed, 0u);
  EXPECT_EQ(r.unexpected, 0u);
  EXPECT_EQ(summaryLine(r),
            "set: coefficient order for 2 pairs; no-interaction flag 1 for 1 of 3 components; no "
            "warnings");
}

// Alpha given as NaN or an infinity, A before B before C before D. (A, B) NaN, (B, A) 0.2: the
// first side's NaN counts as not given and takes 0.2. (A, C) and (C, A) NaN: (A, C) takes
// (C, A)'s NaN, the same bits. (B, D) Infinity, (D, B) 0.25: a conflict, Infinity kept on both.
// (C, D) and (D, C) -Infinity: equal. Six cells were given as NaN or an infinity; (D, B) was
// given 0.25 and holds Infinity only after set-up, so is not one of them.
TEST(ReportBuilder, AValueGivenAsNaNOrInfinityIsCountedAndMarked) {
  Built b;
  build(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}, {"id": "D"}],
    "nrtl": {"pairs": [
      {"pair": ["A", "B"], "alpha": "NaN"}, {"pair": ["B", "A"], "alpha": 0.2},
      {"pair": ["A", "C"], "alpha": "NaN"}, {"pair": ["C", "A"], "alpha": "NaN"},
      {"pair": ["B", "D"], "alpha": "Infinity"}, {"pair": ["D", "B"], "alpha": 0.25},
      {"pair": ["C", "D"], "alpha": "-Infinity"}, {"pair": ["D", "C"], "alpha": "-Infinity"}
    ]}})",
        b);
  ASSERT_EQ(b.reports.size(), 1u);
  const RoutineReport& r = b.reports[0];
  const Table* alpha = tableTitled(r, "NRTL parameters: alpha (value 3), data set 1");
  ASSERT_NE(alpha, nullptr);
  struct Case {
    std::size_t i, j;
    Category category;
    bool notANumber;
  };
  const std::vector<Case> cases = {
      {0, 1, Category::Filled, true},    {1, 0, Category::Untouched, false},
      {0, 2, Category::Untouched, true}, {2, 0, Category::Untouched, true},
      {1, 3, Category::Kept, true},      {3, 1, Category::Overwritten, false},
      {2, 3, Category::Equal, true},     {3, 2, Category::Equal, true},
      {0, 3, Category::Absent, false},   {0, 0, Category::NotPart, false},
  };
  for (const Case& c : cases) {
    const Cell cell = alpha->rows[c.i].cells[c.j];
    const std::string where = "(" + alpha->columns[c.i] + ", " + alpha->columns[c.j] + ")";
    EXPECT_EQ(cell.category, c.category) << where;
    EXPECT_EQ(cell.notANumber, c.notANumber) << where;
    EXPECT_EQ(alpha->rows[c.i].cells.notANumber(c.j), c.notANumber) << where;
  }
  // The cells walked in order say the same as each looked up.
  std::size_t walked = 0;
  for (const Table::Row& row : alpha->rows) {
    for (const Cell& c : row.cells) walked += c.notANumber;
  }
  EXPECT_EQ(walked, 6u);
  EXPECT_EQ(r.notANumber, 6u);
  EXPECT_EQ(summaryLine(r),
            "1 value filled from the other side; 1 conflict, the first side kept; 6 values given "
            "as NaN or infinity; 1 warning printed");
}

// A problem whose values need nothing done: nothing changed, no warnings, and a summary that
// says so.
TEST(ReportBuilder, AlphaGivenAlikeOnBothSidesNeedsNothing) {
  Built b;
  build(R"({"components": [{"id": "A"}, {"id": "B"}],
    "nrtl": {"pairs": [{"pair": ["A", "B"], "alpha": 0.2}, {"pair": ["B", "A"], "alpha": 0.2}]}})",
        b);
  ASSERT_EQ(b.reports.size(), 1u);
  const RoutineReport& r = b.reports[0];
  const Table* alpha = tableTitled(r, "NRTL parameters: alpha (value 3), data set 1");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->rows[0].cells[1].category, Category::Equal);
  EXPECT_EQ(alpha->rows[1].cells[0].category, Category::Equal);
  EXPECT_EQ(countOf(r, Category::Equal), 2u);
  EXPECT_EQ(r.changed, 0u);
  EXPECT_EQ(r.explanations.size(), 0u);
  EXPECT_EQ(summaryLine(r), "no warnings");
}

// The ten-value pairs are shown value by value, and only the values the routine changed: the
// zero side of a pair takes the other side's value 1 and value 9; value 2, alike on both sides,
// and value 4, given on both sides and differing, are left alone; the others are given nowhere.
TEST(ReportBuilder, APairArrayShownWhenChangedHasATableForEachValueChangedOnly) {
  Built b;
  build(R"({"components": [{"id": "A"}, {"id": "B"}, {"id": "C"}],
    "ten_value_pairs": {"pairs": [
      {"pair": ["A", "B"], "v1": 2, "v2": 5, "v4": 1},
      {"pair": ["B", "A"], "v2": 5, "v4": 3},
      {"pair": ["C", "B"], "v9": 1.5}
    ]}})",
        b);
  ASSERT_EQ(b.reports.size(), 1u);
  std::vector<std::string> titles;
  for (const Table& t : b.reports[0].tables) titles.push_back(t.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"ten-value pair parameter: value 1, data set 1",
                                              "ten-value pair parameter: value 9, data set 1"}));
  EXPECT_EQ(b.reports[0].changed, 2u);
  EXPECT_TRUE(b.reports[0].changes.empty());  // both told in their tables
}

// A table that repeats, cell for cell, a table of the same title of an earlier routine is shown
// once: the later one names the earlier routine, the earlier one lists the later. A difference in
// any cell's value (even only in its bits before), or a pair table, is never a repeat.
TEST(ReportBuilder, ATableRepeatedByALaterRoutineIsMarkedOnce) {
  RoutineRun first;
  RoutineRun second;
  first.routine = findRoutine("GM03I");
  second.routine = findRoutine("GM07");
  ASSERT_NE(first.routine, nullptr);
  ASSERT_NE(second.routine, nullptr);
  const auto table = [](bool pairs, double before) {
    Table t;
    t.title = "group fractions";
    t.columns = {"G1"};
    t.pairs = pairs;
    Table::Row row{"A", {}};
    row.cells.push_back(
        Cell{.changed = true, .category = Category::Set, .after = 1, .before = before});
    row.cells.finish();
    t.rows.push_back(std::move(row));
    return t;
  };
  struct Case {
    const char* what;
    Table later;
    bool repeated;
  };
  const std::vector<Case> cases = {
      {"the same cells", table(false, 0.0), true},
      {"another value before", table(false, -0.0), false},
      {"a pair table", table(true, 0.0), false},
  };
  for (const Case& c : cases) {
    std::vector<RoutineReport> reports(2);
    reports[0].run = &first;
    reports[1].run = &second;
    reports[0].tables.push_back(table(c.later.pairs, 0.0));
    reports[1].tables.push_back(c.later);
    markRepeatedTables(reports);
    const Table& earlier = reports[0].tables[0];
    const Table& later = reports[1].tables[0];
    EXPECT_EQ(earlier.sameAs, "") << c.what;
    if (c.repeated) {
      EXPECT_EQ(later.sameAs, first.routine->name) << c.what;
      EXPECT_EQ(earlier.alsoBy, std::vector<std::string>{std::string(second.routine->name)})
          << c.what;
    } else {
      EXPECT_EQ(later.sameAs, "") << c.what;
      EXPECT_TRUE(earlier.alsoBy.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace vorax::cli
