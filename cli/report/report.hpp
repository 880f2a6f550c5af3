// What a run shows: per routine, the host services it called, the warnings the host printed
// (each followed by vorax's own explanation), the trace lines, and tables of the arrays in the
// model's terms with every cell classified by what set-up did there. The same report is written
// as text for a person, as one JSON document for tools, as an HTML page and as CSV tables.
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

#include "report/classify.hpp"
#include "run/filled_host.hpp"
#include "run/run.hpp"

namespace vorax::cli {

// A table cell: what it holds after the routine and, when its bit pattern changed, before.
// Tables keep their cells compactly (`Cells`); this is a cell as the outputs read it.
struct Cell {
  bool used = true;         // false: a cell the routine leaves alone ("-")
  bool changed = false;     // shown as "after <- before"
  bool givenBlank = false;  // given in the problem file with a value that counts as not given
  Category category = Category::Untouched;
  double after = 0;
  double before = 0;
};

// The cells of a table row: one byte of category and flags each; the value after, 8 bytes
// each, or, where most cells of the row hold the same value after (the cells nobody gave), that
// value once and the others with their column (12 bytes each); the value before only of the
// cells that changed, with their column (12 bytes each).
class Cells {
 public:
  Cells() = default;
  explicit Cells(std::size_t n) : marks_(n, pack(Cell{})), after_(n, 0.0) {}

  std::size_t size() const { return marks_.size(); }
  bool empty() const { return marks_.empty(); }
  Cell operator[](std::size_t k) const {
    const std::uint8_t m = marks_[k];
    const double now = after(k);
    Cell c{.used = (m & kUsed) != 0,
           .changed = (m & kChanged) != 0,
           .givenBlank = (m & kGivenBlank) != 0,
           .category = static_cast<Category>(m & 0x0f),
           .after = now,
           .before = now};
    if (c.changed) c.before = listed(changedAt_, before_, k, now);
    return c;
  }
  // Parts of cell k that need no value looked up.
  Category category(std::size_t k) const { return static_cast<Category>(marks_[k] & 0x0f); }
  bool used(std::size_t k) const { return (marks_[k] & kUsed) != 0; }
  bool changed(std::size_t k) const { return (marks_[k] & kChanged) != 0; }
  void push_back(const Cell& c);
  // Cell k in place; cells that changed are set in column order.
  void set(std::size_t k, const Cell& c);
  // Once the row is complete: the compact form, and what growing left over given back.
  void finish();

  // The cells in column order; the values listed apart are walked along, not searched for.
  class Iterator {
   public:
    using value_type = Cell;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    using reference = Cell;
    using pointer = void;
    Iterator() = default;
    Iterator(const Cells* cells, std::size_t k) : cells_(cells), k_(k) {}
    Cell operator*() const {
      const Cells& c = *cells_;
      const std::uint8_t m = c.marks_[k_];
      double now = c.common_;
      if (c.after_.size() == c.marks_.size()) {
        now = c.after_[k_];
      } else if ((m & kOther) != 0) {
        now = c.otherAfter_[other_];
      }
      return Cell{.used = (m & kUsed) != 0,
                  .changed = (m & kChanged) != 0,
                  .givenBlank = (m & kGivenBlank) != 0,
                  .category = static_cast<Category>(m & 0x0f),
                  .after = now,
                  .before = (m & kChanged) != 0 ? c.before_[changed_] : now};
    }
    Iterator& operator++() {
      const std::uint8_t m = cells_->marks_[k_];
      other_ += (m & kOther) != 0;
      changed_ += (m & kChanged) != 0;
      ++k_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const Iterator& o) const { return k_ == o.k_; }

   private:
    const Cells* cells_ = nullptr;
    std::size_t k_ = 0;
    std::size_t other_ = 0;    // cells before k_ whose value after is listed apart
    std::size_t changed_ = 0;  // cells before k_ that changed
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

 private:
  static constexpr std::uint8_t kUsed = 0x10;
  static constexpr std::uint8_t kChanged = 0x20;
  static constexpr std::uint8_t kGivenBlank = 0x40;
  static constexpr std::uint8_t kOther = 0x80;  // compact: a value after of its own
  static std::uint8_t pack(const Cell& c);
  void keepBefore(std::size_t k, const Cell& c);
  double after(std::size_t k) const {
    if (after_.size() == marks_.size()) return after_[k];
    return (marks_[k] & kOther) != 0 ? listed(otherAt_, otherAfter_, k, common_) : common_;
  }
  // The value at column k where `at` lists it, else `otherwise`.
  static double listed(const std::vector<std::uint32_t>& at, const std::vector<double>& values,
                       std::size_t k, double otherwise);
  void unfinish();  // back to a value after per cell

  std::vector<std::uint8_t> marks_;       // category in the low four bits, then the flags
  std::vector<double> after_;             // per cell; empty when the row is kept compact:
  double common_ = 0;                     // then the value after most cells hold,
  std::vector<std::uint32_t> otherAt_;    // the columns of those that hold another, ascending,
  std::vector<double> otherAfter_;        // and what they hold
  std::vector<std::uint32_t> changedAt_;  // columns of the cells that changed, ascending
  std::vector<double> before_;            // their values before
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
    Cells cells;
  };
  std::vector<Row> rows;
  bool pairs = false;  // an n x n grid: row i, column j is the pair (i, j)
  std::string value;   // what the cells hold: "alpha", "value 4", "coefficient order"
  std::string sameAs;  // the routine whose table of the same title holds the same cells
  std::vector<std::string> alsoBy;  // later routines whose table repeats this one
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
  bool unknown = false;   // cells of an array not copied: which ones and their values unknown
};

// How numbers are written in text: `digits` significant digits, 0 for the shortest form that
// reads back to the same 64-bit value.
struct Display {
  int digits = 6;
  double marker = 0;
};

struct RoutineReport {
  const RoutineRun* run;
  std::vector<Table> tables;
  std::vector<Change> changes;  // the changed cells no table of the routine shows
  WarningNotes notes;           // one per gate call (see WarningNote)
  std::size_t printed = 0;      // HOST_MSGPRINT calls
  std::size_t unexpected = 0;   // changes outside what the routine writes
  std::size_t changed = 0;      // cells changed, in the tables or not
  // Counted once, when the report is made (categoryCounts and summaryLine give them).
  std::array<std::size_t, kCategoryCount> categories{};
  std::string summary;
};

RoutineReport buildReport(const Problem& problem, const Host& host, const RoutineRun& run,
                          const Display& display);

// A finished report is only read: the page, the JSON document and the CSV tables read it at the
// same time, each on a thread of its own, so nothing below keeps a cache or changes it.

// Marks the tables that repeat, cell for cell, a table of the same title written by an earlier
// routine (the group routines' group fractions), so that each is shown once.
void markRepeatedTables(std::vector<RoutineReport>& reports);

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
// The JSON document and the CSV tables format a large table's rows at once on several threads,
// a band of rows at a time, each band whole before it is written: about this many cells to a
// band, so that the bands in hand at once take little memory however many cells are listed.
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
