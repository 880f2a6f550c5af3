// The report as one self-contained HTML page: styles, script and drawings inline, nothing
// fetched, opening from disk. The page's template, styles and script are the files of page/,
// built in. A summary at the top; per routine its warnings (each linked to its cell) and every
// pair parameter as an n x n grid coloured by what set-up did to each cell (drawn on a canvas,
// with zoom and pan, so that 2000 components stay light; zoomed out, conflicts, defaults and
// fills as marks of a minimum size, and beside it the grid's conflicts and defaults, each a link
// to its cell); per-component quantities as tables. Files are named without their folders. The
// page's data is exposed as `window.voraxReport`.
#pragma once

#include <ostream>
#include <vector>

#include "report/report.hpp"

namespace vorax::cli {

void writeHtml(std::ostream& out, const Problem& problem, const std::vector<RoutineReport>& reports,
               const ReportOptions& options);

// Pages up to this many components carry every cell's values; larger ones only those of the
// cells in conflict (the categories of every cell always).
inline constexpr Index kHtmlValueComponents = 300;
// Warnings listed per routine; the rest are counted.
inline constexpr std::size_t kHtmlWarnings = 1000;

}  // namespace vorax::cli
