// The report's changed tables as CSV files a spreadsheet opens (RFC 4180): one file per routine
// and array, each written row by row as it is produced. There is a row for each cell given in
// the problem file or changed by the routine (for a pair array, each ordered pair). The columns
// are named as the problem file's keys (`alpha`, `v4`, `q_prime`, ...) and the numbers written
// exactly. A last column, "notes", gives each value's category and what it held before. A pair
// table is thus a `pairs_csv` table (one row per ordered pair) that a problem file can read back.
#pragma once

#include <string>
#include <vector>

#include "report/report.hpp"

namespace vorax::cli {

struct CsvOptions {
  bool everyPair = false;  // a row for every cell, also those neither given nor changed
};

// Writes the files into `dir` (made if missing) and returns their names, or sets `error`.
std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error, const CsvOptions& options = {});

}  // namespace vorax::cli
