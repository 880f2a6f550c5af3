// The report of a routine built from its run: its tables with every cell classified, the changed
// cells no table shows, vorax's explanation of each warning, and the counts of its summary.
#pragma once

#include <vector>

#include "report/report.hpp"

namespace vorax::cli {

// With `explained` false the explanations are left out, for explainReport to add later from the
// same run, its copies kept and the host as the routine left it. `after`, if given, is summed
// while the tables are made, and finished before the changes, which need it, are listed.
RoutineReport buildReport(const Problem& problem, const FilledHost& host, const RoutineRun& run,
                          const Display& display, bool explained = true,
                          AfterSums* after = nullptr);
void explainReport(const Problem& problem, const FilledHost& host, const RoutineRun& run,
                   const Display& display, RoutineReport& report);

// The pair table of `report` that shows value v of array `a` in data set s, by its index in
// report.tables; -1: none.
int pairTable(const RoutineReport& report, const ArraySpec& a, Index s, int v);

// Marks the tables that repeat, cell for cell, a table of the same title written by an earlier
// routine (the group routines' group fractions), so that each is shown once.
void markRepeatedTables(std::vector<RoutineReport>& reports);

}  // namespace vorax::cli
