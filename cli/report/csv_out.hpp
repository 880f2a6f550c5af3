// The report's changed tables as CSV files a spreadsheet opens (RFC 4180): one file per routine
// and array, with the cells, names and categories of the JSON report, numbers written exactly.
#pragma once

#include <string>
#include <vector>

#include "report/report.hpp"

namespace vorax::cli {

// Writes the files into `dir` (made if missing) and returns their names, or sets `error`.
std::vector<std::string> writeCsvTables(const std::string& dir, const Problem& problem,
                                        const std::vector<RoutineReport>& reports,
                                        std::string& error);

}  // namespace vorax::cli
