// The report as one HTML page that stands alone: its styles, script and drawings are inline,
// nothing is fetched, and it opens from disk. Its template, styles and script are the files of
// page/, built into the library.
//
// What the page shows:
// - a summary at the top;
// - per routine, its warnings, each linked to the cell it concerns;
// - each pair parameter as an n x n grid, coloured by what set-up did to each cell. The grid is
//   drawn on a canvas with zoom and pan, so that 2000 components stay light. Zoomed out,
//   conflicts, defaults and fills are drawn no smaller than a minimum size. Beside the grid, its
//   conflicts and defaults are listed, each a link to its cell;
// - per-component quantities as tables.
//
// Files are named without their folders. The page's data is also exposed to its script as
// `window.voraxReport`.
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
