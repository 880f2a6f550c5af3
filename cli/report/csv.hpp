// The report's changed tables as CSV files a spreadsheet opens (RFC 4180): one file per routine
// and array, each written row by row as it is produced. There is a row for each cell given in
// the problem file or changed by the routine (for a pair array, each ordered pair). The columns
// are named as the problem file's keys (`alpha`, `v4`, `q_prime`, ...) and the numbers written
// exactly. A last column, "notes", gives each value's category and what it held before. A pair
// table holds every value of the pair vector as the host holds it after set-up: a `pairs_csv`
// table (one row per ordered pair). Each section's component list (and group list) is a table
// too, a row per component and data set with every field the list takes. Beside the tables,
// problem.json reads the pair tables back and gives the components, data sets, host settings
// and the lists' values of the run.
#pragma once

#include <string>
#include <vector>

#include "core/layout.hpp"
#include "report/report.hpp"
#include "run/filled_host.hpp"

namespace vorax::cli {

struct CsvOptions {
  bool everyPair = false;  // a row for every cell, also those neither given nor changed
  // The host's arrays after set-up, which the input pair tables and the problem file hold; none:
  // only the tables of the report's results and component values are written.
  const std::vector<PlacedArray>* host = nullptr;
};

// A value the host holds after set-up, at its cell of the array: what the tables and the
// problem file beside them write, and what the Python module's values() gives.
double heldValue(const PlacedArray& array, const Dims& dims, const CellAddress& at);

// A value of an array the host holds, by the name a problem file gives it (valueName).
struct HeldValue {
  const PlacedArray* array;
  int value;  // 1-based: the value of a pair vector; 1 for any other array
  std::string name;
};
// Every value of every array the host holds, in the order the host places them.
std::vector<HeldValue> heldValues(const std::vector<PlacedArray>& host);

// The problem file written beside the tables.
inline constexpr const char* kProblemFileName = "problem.json";

// Writes the files into `dir` (made if missing) and returns their names, or sets `error`.
std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error, const CsvOptions& options = {});

}  // namespace vorax::cli
