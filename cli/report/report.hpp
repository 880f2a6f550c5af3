// What a run shows: per routine, the host services it called, the warnings the host printed
// (each followed by vorax's own explanation), the trace lines, and tables of the arrays in the
// model's terms with every cell classified by what set-up did there. The same report is written
// as text for a person, as one JSON document for tools, as an HTML page and as CSV tables.
//
// Where it lives: a table's cells in cells.hpp; building the report from a run in builder.hpp;
// the writers in text.cpp and json.cpp (declared here), page.hpp and csv.hpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "report/cells.hpp"
#include "report/classify.hpp"
#include "run/filled_host.hpp"
#include "run/run.hpp"

namespace vorax::cli {

// One table of a routine's report: the cells of one array (of one value of a pair array, of one
// data set) laid out in the model's terms, or the component table that puts the per-component
// arrays side by side.
struct Table {
  std::string title;
  std::string array;   // the array's title; empty for the component table
  Index slot = 0;      // HOST_PLOC slot; 0 for the tau array
  Index dataset = 0;   // 0: the array has no data sets
  std::string corner;  // the heading of the row labels: "component", "i \\ j", ...
  // The columns' labels: a grid's second components, a group table's groups, a record's cells
  // by number, and where each column holds a value of its own (the component table, a record's
  // values) the values' names (valueName: "q_prime", "l").
  std::vector<std::string> columns;
  // Where each column holds a value of its own, the columns' headings in the model's words, as
  // the text and the page show them ("q'"); empty for the other tables.
  std::vector<std::string> headings;
  struct Row {
    std::string label;
    Cells cells;
  };
  std::vector<Row> rows;
  bool pairs = false;  // an n x n grid: row i, column j is the pair (i, j)
  // What the cells hold, as every output and API names it (valueName): "alpha", "v4", "order",
  // "groups"; empty for the component table, whose columns name their values.
  std::string value;
  std::string sameAs;  // the routine whose table of the same title holds the same cells
  std::vector<std::string> alsoBy;  // later routines whose table repeats this one
};

// The columns' headings as a person reads them: in the model's words where the table has them.
inline const std::vector<std::string>& shownColumns(const Table& t) {
  return t.headings.empty() ? t.columns : t.headings;
}

// One changed cell, anywhere in the host.
struct Change {
  std::string area;   // the array's title, or a fixed host area
  Index slot = -1;    // HOST_PLOC slot of an array (0: tau); -1 for a fixed area
  Index element = 0;  // 1-based cell of the array or area
  std::string where;  // what the cell holds, in the model's terms
  bool real = true;   // the cell holds a real (else an integer or text)
  std::int64_t before = 0;
  std::int64_t after = 0;
  bool expected = false;  // in an array the routine writes
  bool shown = false;     // in one of the routine's tables
  bool unknown = false;   // cells of an array not copied: which ones and their values unknown
};

// How numbers are written in text: `digits` significant digits, 0 for the shortest form that
// reads back to the same 64-bit value.
struct Display {
  int digits = 6;
  double marker = 0;  // the missing-value marker, written "missing"
};

struct RoutineReport {
  const RoutineRun* run;
  std::vector<Table> tables;
  std::vector<Change> changes;       // the changed cells no table of the routine shows
  WarningExplanations explanations;  // one per gate call (see WarningExplanation)
  std::size_t printed = 0;           // HOST_MSGPRINT calls
  std::size_t unexpected = 0;        // changes outside what the routine writes
  std::size_t changed = 0;           // cells changed, in the tables or not
  std::size_t notANumber = 0;        // table cells given as NaN or an infinity
  // Counted once, when the report is made (categoryCounts and summaryLine give them).
  std::array<std::size_t, kCategoryCount> categories{};
  std::string summary;
};

// A finished report is only read. The page, the JSON document and the CSV tables read it at the
// same time, each on a thread of its own, so none of the functions below changes it or keeps a
// cache in it.

// Counts of a routine's cells by category, over its tables.
inline const std::array<std::size_t, kCategoryCount>& categoryCounts(const RoutineReport& report) {
  return report.categories;
}
// One line: what set-up did in this routine ("1 filled from the other side, ...").
inline const std::string& summaryLine(const RoutineReport& report) { return report.summary; }
// The closing line of the summary, and the reason --strict gives for exit status 1 (empty when
// it has none).
std::string closingLine(const std::vector<RoutineReport>& reports);
std::string strictReason(const std::vector<RoutineReport>& reports);

struct ReportOptions {
  std::string traceFile;  // empty: trace lines are shown in the report
  std::string library;
  Display display;
  bool full = false;               // every table as a matrix, every list whole
  std::vector<std::string> notes;  // where the problem's values meet rules that may surprise
};

// Pair matrices are shown up to this many components; beyond, the changed cells as a list.
inline constexpr Index kMatrixComponents = 6;
// Notes shown in the text before "... and N more notes" (--full: every one).
inline constexpr std::size_t kNotesShown = 5;
// Lines of a list (changed cells, trace lines) shown before "... and N more".
inline constexpr std::size_t kListLines = 40;

// A real in text: `display.digits` significant digits, "missing" for the marker.
std::string displayNumber(double x, const Display& display);

void writeText(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options);
// The JSON document and the CSV tables format a large table on several threads, a band of rows
// at a time. Each band is formatted whole before it is written. A band holds about this many
// cells, so that the bands in hand at once take little memory however large the table.
inline constexpr std::size_t kBandCells = std::size_t{1} << 12;
inline std::size_t bandRows(std::size_t columns) {
  return std::max<std::size_t>(1, kBandCells / std::max<std::size_t>(columns, 1));
}
// What the JSON document says of the cells its tables list.
inline constexpr const char* kJsonCellsListed =
    "each table lists the cells given in the problem file, changed by the routine or not part of "
    "what it does; a cell not listed was neither given nor changed (category absent)";
// The report as one compact JSON document (docs/report.schema.json), written piece by piece as
// it is produced.
void writeJson(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options);
// The same document as a value, for callers that want to look into it.
nlohmann::ordered_json toJson(const Problem& problem, const std::vector<RoutineReport>& reports,
                              const ReportOptions& options);

}  // namespace vorax::cli
