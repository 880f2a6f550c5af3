// The report as text for a person: the problem, the summary, the notes and the host settings,
// then per routine its host services, warnings and trace lines, its tables (or, for many
// components, the changed cells as a list) and the changes no table shows.
#include <algorithm>
#include <ostream>

#include "core/problem.hpp"
#include "report/report.hpp"
#include "report/wording.hpp"

namespace vorax::cli {

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool conflict(const Cell& c) {
  return c.used && (c.category == Category::Kept || c.category == Category::Overwritten);
}

std::string cellText(const Cell& c, const Display& d) {
  if (!c.used) return "-";
  std::string s = displayNumber(c.after, d);
  if (c.changed) {
    std::string b = displayNumber(c.before, d);
    if (b == s) {  // rounded alike: every digit
      s = displayNumber(c.after, {0, d.marker});
      b = displayNumber(c.before, {0, d.marker});
    }
    s += " <- " + b;
  }
  // Both sides of a conflict, the first side's kept value too, carry the mark the legend tells.
  if (conflict(c)) s += " !";
  if (c.notANumber) s += " ?";
  return s;
}

std::string changeValue(const Change& c, std::int64_t bits, const Display& d) {
  return c.real ? displayNumber(realOf(bits), d) : std::to_string(bits);
}

void writeTable(std::ostream& out, const Table& t, const Display& d) {
  std::vector<std::vector<std::string>> grid;
  // Columns and rows are named by components and groups, from the problem file.
  grid.push_back({t.corner});
  for (const std::string& c : shownColumns(t)) grid.back().push_back(printable(c));
  for (const Table::Row& row : t.rows) {
    grid.push_back({printable(row.label)});
    for (const Cell& c : row.cells) grid.back().push_back(cellText(c, d));
  }
  std::vector<std::size_t> width(t.columns.size() + 1, 0);
  for (const auto& line : grid) {
    for (std::size_t k = 0; k < line.size(); ++k) width[k] = std::max(width[k], line[k].size());
  }
  out << "\n" << t.title << "\n";
  for (const auto& line : grid) {
    std::string text = " ";
    for (std::size_t k = 0; k < line.size(); ++k) {
      text += " " + line[k];
      if (k + 1 < line.size()) text += std::string(width[k] - line[k].size() + 1, ' ');
    }
    out << rtrim(text) << "\n";
  }
}

std::string gateName(const std::string& name) { return "\"" + name + "\""; }

std::string gateAnswers(const HostControls& h) {
  std::string s;
  for (std::int64_t a : h.gateAnswers) s += std::to_string(a) + ", ";
  if (s.empty()) return std::to_string(h.gateThereafter) + " to every call";
  return s + "then " + std::to_string(h.gateThereafter);
}

// A line broken after "; " or ", " to keep within 100 columns, continued at `indent`.
std::string wrapped(const std::string& line, std::size_t indent) {
  constexpr std::size_t kWidth = 100;
  std::string out;
  std::string rest = line;
  while (rest.size() > kWidth) {
    // A blank outside parentheses, best after "; ", else after ", ", else any.
    std::size_t best[3] = {0, 0, 0};
    std::size_t anyBlank = 0;  // the last blank, inside parentheses too
    int depth = 0;
    bool bar = false;
    for (std::size_t k = 0; k <= kWidth && k < rest.size(); ++k) {
      const char ch = rest[k];
      if (ch == '(') ++depth;
      if (ch == ')') --depth;
      if (ch == '|') bar = !bar;  // |ln A| is one quantity
      if (ch != ' ' || k <= indent || bar) continue;
      // Never inside a formula or a quantity: "Tu + 10 = 410 K" stays on one line.
      const char next = k + 1 < rest.size() ? rest[k + 1] : ' ';
      const char after = k + 2 < rest.size() ? rest[k + 2] : ' ';
      const bool unit = next == 'K' && !std::isalpha(static_cast<unsigned char>(after));
      if (std::strchr("=+-<>", rest[k - 1]) != nullptr || std::strchr("=+-<>", next) != nullptr ||
          unit) {
        continue;
      }
      anyBlank = k;
      if (depth != 0) continue;
      const char before = rest[k - 1];
      best[before == ';' ? 0 : before == ',' ? 1 : 2] = k;
    }
    // A break after "; " or ", " unless it leaves the line less than two thirds full; else
    // at a blank outside parentheses, else at any blank.
    const std::size_t full = indent + 2 * (kWidth - indent) / 3;
    const std::size_t cut = best[0] > full   ? best[0]
                            : best[1] > full ? best[1]
                            : best[2] > full ? best[2]
                                             : anyBlank;
    if (cut == 0) break;
    out += rest.substr(0, cut) + "\n";
    rest = std::string(indent, ' ') + rest.substr(cut + 1);
  }
  return out + rest + "\n";
}

// "... and N more" after a list cut short.
void more(std::ostream& out, std::size_t k, const std::string& what, const std::string& where) {
  if (k > 0) out << "  ... and " << count(k) << " more " << what << " (" << where << ")\n";
}

void writeEvents(std::ostream& out, const Problem& p, const RoutineReport& report,
                 const ReportOptions& options) {
  const RoutineRun& run = *report.run;
  std::size_t parFetch = 0;
  std::int32_t traceUnit = 0;
  std::size_t traceCount = 0;
  std::size_t traceHidden = 0;
  // Past the first kWarnings warnings of a routine, only counted (--full shows them all).
  constexpr std::size_t kWarnings = 20;
  std::size_t warnings = 0;
  std::size_t hiddenWarnings = 0;
  std::size_t hiddenPrinted = 0;
  bool hiding = false;
  auto endTrace = [&] {
    if (traceCount > 0 && !options.traceFile.empty()) {
      out << "trace, unit " << traceUnit << ": " << count(traceCount) << " line"
          << (traceCount == 1 ? "" : "s") << " written to " << printable(options.traceFile) << "\n";
    }
    more(out, traceHidden, "trace lines", "--trace FILE writes them all; --full shows them");
    traceCount = 0;
    traceHidden = 0;
  };
  for (std::size_t k = 0; k < run.services.size(); ++k) {
    const ServiceLog::Entry call = run.services[k];
    if (call.service != "HOST_UNITWRITE") endTrace();
    if (call.service == "HOST_MSGCHECK") {
      const refhost::GateCall& g = run.gateCalls[call.index];
      const bool printed = run.printAfter(k) != nullptr;
      hiding = !options.full && ++warnings > kWarnings;
      if (hiding) {
        ++hiddenWarnings;
        hiddenPrinted += printed;
        continue;
      }
      out << "warning " << gateName(g.name) << " class " << g.messageClass << " number "
          << g.messageNumber << ": gate answered " << g.answer
          << (printed ? ", printed:" : ", not printed") << "\n";
      if (!printed && call.index < report.explanations.size() &&
          !report.explanations[call.index].text.empty()) {
        out << wrapped("  " + report.explanations[call.index].text, 9);
      }
    } else if (call.service == "HOST_MSGPRINT") {
      if (hiding) continue;
      for (const std::string& record : run.prints[call.index].issued) {
        out << rtrim(record) << "\n";
      }
      // The gate call just before is the one this print answers.
      if (k > 0 && run.services[k - 1].service == "HOST_MSGCHECK") {
        const std::size_t g = run.services[k - 1].index;
        if (g < report.explanations.size() && !report.explanations[g].text.empty()) {
          out << wrapped("  " + report.explanations[g].text, 9);
        }
      }
    } else if (call.service == "HOST_UNITWRITE") {
      const refhost::UnitLine& line = run.unitLines[call.index];
      if (traceCount > 0 && line.unit != traceUnit) endTrace();
      if (traceCount == 0) {
        traceUnit = line.unit;
        if (options.traceFile.empty()) out << "trace, unit " << line.unit << ":\n";
      }
      ++traceCount;
      if (options.traceFile.empty()) {
        if (options.full || traceCount <= kListLines) {
          out << line.text << "\n";
        } else {
          ++traceHidden;
        }
      }
    } else if (call.service == "HOST_PARFETCH") {
      const refhost::ParFetchCall& f = run.parFetchCalls[call.index];
      const std::int64_t sw =
          parFetch < p.alternativeFactorSwitch.size() ? p.alternativeFactorSwitch[parFetch] : 0;
      ++parFetch;
      out << "host service HOST_PARFETCH, data set " << f.datasetCell
          << ": alternative-factor switch " << sw << "\n";
    } else {
      out << "host service " << call.service << "\n";
    }
  }
  endTrace();
  if (hiddenWarnings > 0) {
    out << "... and " << plural(hiddenWarnings, "more warning") << " (" << count(hiddenPrinted)
        << " of them printed by the host; --full shows every one, --json lists them)\n";
  }
  if (run.gateCalls.empty() && run.prints.empty()) out << "no warnings\n";
}

std::string entryValue(const Cell& c, const Display& d) {
  if (!c.changed) return displayNumber(c.after, d) + " (kept)";
  std::string a = displayNumber(c.after, d);
  std::string b = displayNumber(c.before, d);
  if (a == b) {
    a = displayNumber(c.after, {0, d.marker});
    b = displayNumber(c.before, {0, d.marker});
  }
  return b + " -> " + a;
}

std::string entryWhy(const Table& t, std::size_t row, std::size_t col, const Cell& c,
                     const Display& d) {
  // Row i and column j hold the pair (i, j); its other side is (j, i).
  const std::string other =
      t.pairs ? "(" + t.columns[col] + ", " + t.rows[row].label + ")" : std::string();
  switch (c.category) {
    case Category::Filled:
      if (!t.pairs) return "filled";
      if (c.givenBlank) {
        return "given as " + displayNumber(c.before, d) +
               ", which the routine takes as not given; filled from " + other;
      }
      return "not given on this side; filled from " + other;
    case Category::Kept:
      return "conflict with " + other + "; this first side's value kept";
    case Category::Overwritten:
      return "conflict with " + other + "; overwritten with the first side's value";
    default:
      return std::string(categoryText(c.category));
  }
}

// The changed cells of a routine as a list, for problems too large for matrices to read.
void writeList(std::ostream& out, const RoutineReport& report, const ReportOptions& options) {
  const Display& d = options.display;
  std::size_t lines = 0;
  std::size_t hidden = 0;
  bool heading = false;
  for (const Table& t : report.tables) {
    if (!t.sameAs.empty()) continue;
    bool tableHeading = false;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
      const Cells& cells = t.rows[r].cells;
      for (std::size_t c = 0; c < cells.size(); ++c) {
        if (!cells.changed(c) && cells.category(c) != Category::Kept && !cells.notANumber(c)) {
          continue;
        }
        const Cell cell = cells[c];
        if (!options.full && lines >= kListLines) {
          ++hidden;
          continue;
        }
        if (!heading) out << "\nchanged cells:\n";
        heading = true;
        if (!tableHeading) out << "  " << t.title << "\n";
        tableHeading = true;
        const std::string at = t.pairs ? "(" + t.rows[r].label + ", " + t.columns[c] + ")"
                                       : t.rows[r].label + ", " + shownColumns(t)[c];
        // A value given as NaN or an infinity is told, unless why it was filled tells it already.
        std::string why = entryWhy(t, r, c, cell, d);
        if (cell.notANumber && !cell.givenBlank) {
          const std::string given = "given as " + displayNumber(cell.before, d);
          why = cell.category == Category::Untouched ? given + ", left as it was"
                                                     : why + "; " + given;
        }
        out << wrapped(printable("    " + at + ": " + entryValue(cell, d) + "  " + why), 6);
        ++lines;
      }
    }
  }
  more(out, hidden, "changed cells", "--full shows every table; --json and --csv give every cell");
}

void writeChanges(std::ostream& out, const RoutineReport& report, const ReportOptions& options) {
  const Display& d = options.display;
  std::size_t lines = 0;
  std::size_t hidden = 0;
  bool heading = false;
  for (const Change& c : report.changes) {
    if (c.shown || !c.expected) continue;
    if (!options.full && lines >= kListLines) {
      ++hidden;
      continue;
    }
    if (!heading) out << "\nother cells changed:\n";
    heading = true;
    out << "  " << c.area << ", " << printable(c.where) << ": " << changeValue(c, c.after, d)
        << " <- " << changeValue(c, c.before, d) << "\n";
    ++lines;
  }
  more(out, hidden, "cells", "--full lists them all");
  heading = false;
  lines = 0;
  hidden = 0;
  for (const Change& c : report.changes) {
    if (c.expected) continue;
    if (!options.full && lines >= kListLines) {
      ++hidden;
      continue;
    }
    if (!heading) out << "\nunexpected changes (cells this routine does not write):\n";
    heading = true;
    if (c.unknown) {
      out << "  " << c.area << " (slot " << c.slot << "): " << printable(c.where) << "\n";
      ++lines;
      continue;
    }
    out << "  " << c.area << (c.slot >= 0 ? " (slot " + std::to_string(c.slot) + ")" : "") << ", "
        << printable(c.where) << ": " << changeValue(c, c.after, d) << " <- "
        << changeValue(c, c.before, d) << "\n";
    ++lines;
  }
  more(out, hidden, "unexpected changes", "--full lists them all");
}

}  // namespace

void writeText(std::ostream& out, const Problem& p, const std::vector<RoutineReport>& reports,
               const ReportOptions& options) {
  const HostControls& h = p.host;
  const Display& d = options.display;
  // The title, the file's name and the groups' names come from outside: shown, never acted on
  // by the terminal.
  out << "problem: " << printable(p.title.empty() ? p.file : p.title) << "\n";
  std::string list = "components:";
  if (p.components.empty()) list += " none";
  // A long component list names the first and the last few.
  constexpr std::size_t kNamed = 12;
  const std::size_t n = p.components.size();
  if (n > kNamed) list += " " + count(n) + ":";
  for (std::size_t k = 0; k < n; ++k) {
    if (n > kNamed && k == kNamed - 2 && !options.full) {
      list += ", ...";
      k = n - 2;
      continue;
    }
    const Component& c = p.components[k];
    list += (k == 0 ? " " : ", ") + c.id;
    if (!c.formula.empty()) list += " (" + c.formula + ")";
  }
  out << wrapped(list, 12);
  out << "data sets: " << count(static_cast<std::size_t>(p.datasets));
  if (!p.groups.empty()) {
    out << "; functional groups:";
    for (const std::string& g : p.groups) out << " " << printable(g);
  }
  out << "\n";
  if (reports.empty()) {
    out << "\nno routine to run: the problem has no model section and names no routine\n";
  } else {
    out << "\nsummary:\n";
    std::size_t nameWidth = 0;
    for (const RoutineReport& r : reports)
      nameWidth = std::max(nameWidth, r.run->routine->name.size());
    for (const RoutineReport& r : reports) {
      const std::string name(r.run->routine->name);
      out << wrapped("  " + name + std::string(nameWidth - name.size() + 2, ' ') + summaryLine(r),
                     nameWidth + 4);
    }
    out << "  " << closingLine(reports) << "\n";
  }
  // The notes counted, the first few shown (--full: the first kMaxNotesShown of each kind).
  const std::size_t notes = p.noteCount();
  if (notes > 0) {
    out << "\n" << plural(notes, "note") << " (where the library's rules may surprise):\n";
    const std::size_t kept = std::min(p.notes.size(), options.notes.size());
    const std::size_t shown = options.full ? kept : std::min(kept, kNotesShown);
    for (std::size_t k = 0; k < shown; ++k) out << wrapped("  " + options.notes[k], 4);
    if (notes > shown) {
      // --full shows the notes kept whole; the JSON document has every one.
      out << "  ... and " << plural(notes - shown, "more note")
          << (shown < kept ? " (--full shows " + count(kept) + " of them, --json every one)"
                           : " (--json shows every one)")
          << "\n";
    }
  }
  out << "\nhost: missing-value marker " << formatReal(h.marker) << ", symmetry tolerance "
      << formatReal(h.tolerance) << ", diagnostic level " << h.diagnosticLevel
      << ",\n      host setting " << h.hostSetting << ", suppression switch " << h.suppressionSwitch
      << ", quote character " << h.quote << ", trace unit " << h.traceUnit
      << ",\n      message control 20: " << h.messageControl20 << ", gate answers "
      << gateAnswers(h) << "\n";
  if (reports.empty()) return;

  const bool conflicts = std::any_of(reports.begin(), reports.end(), [](const RoutineReport& r) {
    return std::any_of(r.tables.begin(), r.tables.end(), [](const Table& t) {
      return std::any_of(t.rows.begin(), t.rows.end(), [](const Table::Row& row) {
        return std::any_of(row.cells.begin(), row.cells.end(), conflict);
      });
    });
  });
  const bool notANumber = std::any_of(reports.begin(), reports.end(),
                                      [](const RoutineReport& r) { return r.notANumber > 0; });
  const bool matrices = options.full || static_cast<Index>(n) <= kMatrixComponents;
  out << "\n";
  if (matrices) {
    out << "In the tables, \"x <- y\": the routine changed this cell from y to x; \"-\": a cell"
           " the\nroutine leaves alone; \"missing\": the missing-value marker.";
  } else {
    out << "With " << count(n)
        << " components the changed cells are listed, \"old -> new\" and why"
           " (--full\ngives the tables); \"missing\": the missing-value marker.";
  }
  if (d.digits > 0) {
    out << " Numbers have " << d.digits << " significant\ndigits (--exact: the shortest form that"
        << " reads back to the same 64-bit value).\n";
  } else {
    out << " Numbers are the\nshortest decimal form that reads back to the same 64-bit value.\n";
  }
  if (matrices && conflicts) {
    out << "\"!\": a conflict, both sides given and different; the first side's value is kept on"
           " both.\nA changed cell without \"!\" was filled from the other side or set by the"
           " routine.\n";
  }
  if (matrices && notANumber) {
    out << "\"?\": given in the problem as NaN or infinity (the summary counts them).\n";
  } else if (notANumber) {
    out << "The cells given in the problem as NaN or infinity are listed too.\n";
  }
  for (const RoutineReport& r : reports) {
    out << "\n== " << r.run->routine->name << ": " << r.run->routine->title << " ==\n";
    writeEvents(out, p, r, options);
    if (matrices) {
      for (const Table& t : r.tables) {
        if (!t.sameAs.empty()) {
          out << "\n" << t.title << ": the same as under " << t.sameAs << "\n";
          continue;
        }
        if (!t.alsoBy.empty()) {
          std::vector<std::string> by = {std::string(r.run->routine->name)};
          by.insert(by.end(), t.alsoBy.begin(), t.alsoBy.end());
          out << "\n(the table below is written alike by " << joinedWithAnd(by) << ")";
        }
        writeTable(out, t, d);
      }
    } else {
      writeList(out, r, options);
    }
    writeChanges(out, r, options);
  }
}

}  // namespace vorax::cli
