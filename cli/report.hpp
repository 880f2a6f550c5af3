// What a run shows: per routine, the warnings the host printed (and the gate calls that printed
// nothing), the trace lines, the host services called, and tables of the arrays in the model's
// terms with every changed cell marked against what it held before. The same report is written
// as text for a person or as one JSON document for tools.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "host.hpp"
#include "run.hpp"

namespace vorax::cli {

// A table cell: what it holds after the routine and, when its bit pattern changed, before.
struct Cell {
  bool used = true;      // false: a cell the routine leaves alone ("-")
  bool changed = false;  // shown as "after <- before"
  double after = 0;
  double before = 0;
};

struct Table {
  std::string title;
  std::string array;
  Index slot = 0;     // HOST_PLOC slot; 0 for the tau array
  Index dataset = 0;  // 0: the array has no data sets
  std::string corner;
  std::vector<std::string> columns;
  struct Row {
    std::string label;
    std::vector<Cell> cells;
  };
  std::vector<Row> rows;
};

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
};

struct RoutineReport {
  const RoutineRun* run;
  std::vector<Table> tables;
  std::vector<Change> changes;
  std::size_t printed = 0;     // HOST_MSGPRINT calls
  std::size_t unexpected = 0;  // changes outside what the routine writes
};

RoutineReport buildReport(const Problem& problem, const Host& host, const RoutineRun& run);

struct ReportOptions {
  std::string traceFile;  // empty: trace lines are shown in the report
  std::string library;
};

void writeText(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options);
nlohmann::ordered_json toJson(const Problem& problem, const std::vector<RoutineReport>& reports,
                              const ReportOptions& options);

}  // namespace vorax::cli
