// vorax._vorax, what a run gives back: the class Run, with the reports as the command line
// writes them (text, JSON, page, CSV tables, the files written as it writes them) and the
// routines' events, cells and pair tables as Python objects and numpy arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "output/not_an_input.hpp"
#include "output/output_file.hpp"
#include "output/output_folder.hpp"
#include "reading/json_events.hpp"
#include "reading/reader_notes.hpp"
#include "report/csv.hpp"
#include "report/page.hpp"
#include "report/report.hpp"
#include "report/session.hpp"

namespace vorax::python {

namespace {

std::string textOf(const Run& r) {
  std::ostringstream out;
  writeText(out, r.problem, r.session.reports, r.options);
  return out.str();
}

std::string jsonOf(const Run& r) {
  std::ostringstream out;
  writeJson(out, r.problem, r.session.reports, r.options);
  return out.str();
}

std::string htmlOf(const Run& r) {
  std::ostringstream out;
  writeHtml(out, r.problem, r.session.reports, r.options);
  return out.str();
}

// The routines' events, warnings and summary as the JSON report has them, without the tables
// and changes (which the cell table and the grids give as arrays).
py::object eventsOf(const Run& r) {
  std::vector<RoutineReport> light;
  for (const RoutineReport& rr : r.session.reports) {
    RoutineReport l;
    l.run = rr.run;
    l.explanations = rr.explanations;
    l.printed = rr.printed;
    l.unexpected = rr.unexpected;
    light.push_back(std::move(l));
  }
  Json doc = toJson(r.problem, light, r.options);
  for (std::size_t k = 0; k < r.session.reports.size(); ++k) {
    const RoutineReport& rr = r.session.reports[k];
    Json& jr = doc["routines"][k];
    jr["summary"] = summaryLine(rr);
    Json counts = Json::object();
    const auto cc = categoryCounts(rr);
    for (int c = 0; c < kCategoryCount; ++c) {
      counts[std::string(categoryKey(static_cast<Category>(c)))] = cc[static_cast<std::size_t>(c)];
    }
    jr["categories"] = counts;
    jr.erase("tables");
    jr.erase("changes");
  }
  doc["summary"] = closingLine(r.session.reports);
  return py::module_::import("json").attr("loads")(doc.dump());
}

// The cell categories by code, as the JSON report names them.
py::list categoryNames() {
  py::list categories;
  for (int c = 0; c < kCategoryCount; ++c) {
    categories.append(std::string(categoryKey(static_cast<Category>(c))));
  }
  return categories;
}

// Every table as columns: one row per cell the routine works on.
py::dict cellsOf(const Run& r) {
  std::size_t count = 0;
  for (const RoutineReport& rr : r.session.reports) {
    for (const Table& t : rr.tables) {
      for (const Table::Row& row : t.rows) {
        for (const Cell& c : row.cells) count += c.used ? 1 : 0;
      }
    }
  }
  py::list tables;  // per table: routine, title, array, value, dataset, pairs, same_as
  py::list labels;  // row and column labels, by code
  std::map<std::string, std::int32_t> labelCode;
  auto code = [&](const std::string& s) {
    auto [it, fresh] = labelCode.emplace(s, static_cast<std::int32_t>(labelCode.size()));
    if (fresh) labels.append(s);
    return it->second;
  };
  py::array_t<std::int32_t> table(static_cast<py::ssize_t>(count));
  py::array_t<std::int32_t> iCode(static_cast<py::ssize_t>(count));
  py::array_t<std::int32_t> jCode(static_cast<py::ssize_t>(count));
  py::array_t<std::int32_t> valueCode(static_cast<py::ssize_t>(count));
  py::array_t<double> before(static_cast<py::ssize_t>(count));
  py::array_t<double> after(static_cast<py::ssize_t>(count));
  py::array_t<bool> changed(static_cast<py::ssize_t>(count));
  py::array_t<bool> nonFinite(static_cast<py::ssize_t>(count));
  py::array_t<std::uint8_t> category(static_cast<py::ssize_t>(count));
  auto tb = table.mutable_unchecked<1>();
  auto ib = iCode.mutable_unchecked<1>();
  auto jb = jCode.mutable_unchecked<1>();
  auto vb = valueCode.mutable_unchecked<1>();
  auto bb = before.mutable_unchecked<1>();
  auto ab = after.mutable_unchecked<1>();
  auto chb = changed.mutable_unchecked<1>();
  auto nb = nonFinite.mutable_unchecked<1>();
  auto cb = category.mutable_unchecked<1>();
  py::ssize_t k = 0;
  std::int32_t tk = 0;
  for (const RoutineReport& rr : r.session.reports) {
    for (const Table& t : rr.tables) {
      py::dict info;
      info["routine"] = std::string(rr.run->routine->name);
      info["title"] = t.title;
      info["array"] = t.array;
      info["value"] = t.value;
      info["dataset"] = t.dataset;
      info["pairs"] = t.pairs;
      info["same_as"] = t.sameAs;
      tables.append(info);
      const std::int32_t none = code("");
      const std::int32_t value = code(t.value);
      std::vector<std::int32_t> columns;
      for (const std::string& c : t.columns) columns.push_back(code(c));
      for (const Table::Row& row : t.rows) {
        const std::int32_t label = code(row.label);
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
          const Cell& cell = row.cells[c];
          if (!cell.used) continue;
          tb(k) = tk;
          ib(k) = label;
          // Where each column holds a value of its own (the component table, a record's
          // values) the column names it; else the table's one value is in every column, which
          // is a pair's second component, a group, a record's cell.
          const std::int32_t column = c < columns.size() ? columns[c] : none;
          const bool valueColumns = !t.headings.empty();
          jb(k) = valueColumns ? none : column;
          vb(k) = valueColumns ? column : value;
          ab(k) = cell.after;
          bb(k) = cell.changed ? cell.before : cell.after;
          chb(k) = cell.changed;
          nb(k) = cell.notANumber;
          cb(k) = static_cast<std::uint8_t>(cell.category);
          ++k;
        }
      }
      ++tk;
    }
  }
  py::dict out;
  out["tables"] = tables;
  out["labels"] = labels;
  out["categories"] = categoryNames();
  out["table"] = table;
  out["i"] = iCode;
  out["j"] = jCode;
  out["value"] = valueCode;
  out["before"] = before;
  out["after"] = after;
  out["changed"] = changed;
  out["non_finite"] = nonFinite;
  out["category"] = category;
  return out;
}

// The pair tables as n x n arrays: (table info, values after, values before, category codes).
py::list gridsOf(const Run& r) {
  py::list out;
  for (const RoutineReport& rr : r.session.reports) {
    for (const Table& t : rr.tables) {
      if (!t.pairs) continue;
      const auto rows = static_cast<py::ssize_t>(t.rows.size());
      const auto cols = static_cast<py::ssize_t>(t.columns.size());
      py::array_t<double> after({rows, cols});
      py::array_t<double> before({rows, cols});
      py::array_t<std::int16_t> category({rows, cols});
      auto a = after.mutable_unchecked<2>();
      auto b = before.mutable_unchecked<2>();
      auto c = category.mutable_unchecked<2>();
      for (py::ssize_t i = 0; i < rows; ++i) {
        const Table::Row& row = t.rows[static_cast<std::size_t>(i)];
        for (py::ssize_t j = 0; j < cols; ++j) {
          if (static_cast<std::size_t>(j) >= row.cells.size()) {
            c(i, j) = -1;
            a(i, j) = b(i, j) = std::numeric_limits<double>::quiet_NaN();
            continue;
          }
          const Cell& cell = row.cells[static_cast<std::size_t>(j)];
          // A cell the routine does not work on has no value in the report.
          const double none = std::numeric_limits<double>::quiet_NaN();
          a(i, j) = cell.used ? cell.after : none;
          b(i, j) = !cell.used ? none : cell.changed ? cell.before : cell.after;
          c(i, j) = cell.used ? static_cast<std::int16_t>(cell.category) : -1;
        }
      }
      py::dict info;
      info["routine"] = std::string(rr.run->routine->name);
      info["title"] = t.title;
      info["array"] = t.array;
      info["value"] = t.value;
      info["dataset"] = t.dataset;
      info["same_as"] = t.sameAs;
      out.append(py::make_tuple(info, after, before, category));
    }
  }
  return out;
}

// Files are written as the command line writes them: under a temporary name, put in place
// only when complete, never over one of the files read.
void writeFile(const Run& r, const std::string& path, const char* what,
               const std::function<void(std::ostream&)>& write) {
  std::string error;
  OutputFile file(path, what);
  if (!file.check(error) || !notAnInput(path, what, r.problem.inputs, error) || !file.open(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  write(file.stream());
  if (!file.finish(error) || !file.place(error)) throw std::runtime_error("vorax: " + error);
}

// The CSV tables, as `--csv DIR` writes them: a folder written beside the target and swapped
// in whole. The paths of the tables, in the target.
std::vector<std::string> writeCsvFolder(const Run& r, const std::string& dir) {
  std::string error;
  OutputFolder folder(dir, "the CSV folder");
  if (!folder.check(error) || !notAnInput(dir, "the CSV folder", r.problem.inputs, error) ||
      !folder.open(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  // The input tables and the problem file are read from the host, which a later run fills anew.
  if (r.fill != hostFills()) {
    throw std::runtime_error(
        "vorax: the host has been filled again since this report's run: run the problem again "
        "to write its CSV tables");
  }
  std::vector<std::string> files = writeCsvTables(folder.path(), r.problem, r.session.reports,
                                                  error, CsvOptions{.host = &r.placed});
  if (!error.empty()) throw std::runtime_error("vorax: --csv: " + error);
  if (!folder.finish(files, error) || !folder.place(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  for (std::string& f : files) f = dir + "/" + f.substr(f.rfind('/') + 1);
  return files;
}

}  // namespace

void bindReport(py::module_& m) {
  m.def("categories", &categoryNames,
        "The cell categories by code (\"not-part\", \"equal\", ...), as the JSON report names "
        "them.");
  py::class_<Run, std::shared_ptr<Run>>(
      m, "Run", "What a run did (run, run_arrays): the reports as the command line writes them")
      .def("text", &textOf, "The text report, as `vorax run` prints it.")
      .def("json", &jsonOf, "The JSON report, as `vorax run --json` writes it.")
      .def("html", &htmlOf, "The page, as `vorax run --html` writes it.")
      .def("events", &eventsOf,
           "The JSON report as Python objects without its tables and changes: each routine with "
           "its services, warnings, trace, summary line and counts by category; the run's "
           "closing line as summary.")
      .def("cells", &cellsOf,
           "Every cell a routine works on, as columns of one entry per cell: table (an index "
           "into tables: routine, title, array, value, dataset, pairs, same_as), i, j and value "
           "(codes into labels; j \"\" but for a pair table), before and after (float64), "
           "changed (bool) and category (a code into categories).")
      .def("grids", &gridsOf,
           "The pair tables as n x n numpy arrays, row i and column j: a list of (info, after, "
           "before, category codes), info with routine, title, array, value, dataset and "
           "same_as; NaN and code -1 where the routine does not work on the cell.")
      .def(
          "write_json",
          [](const Run& r, const std::string& path) {
            writeFile(r, path, "the JSON report", [&](std::ostream& out) {
              writeJson(out, r.problem, r.session.reports, r.options);
            });
          },
          "Writes the JSON report to the path given, as `vorax run --json` does: under a "
          "temporary name, put in place when complete, never over a file read. RuntimeError "
          "when it cannot.")
      .def(
          "write_html",
          [](const Run& r, const std::string& path) {
            writeFile(r, path, "the HTML page", [&](std::ostream& out) {
              writeHtml(out, r.problem, r.session.reports, r.options);
            });
          },
          "Writes the page to the path given, as `vorax run --html` does, as write_json writes.")
      .def("write_csv", &writeCsvFolder,
           "Writes the CSV tables into the folder given, as `vorax run --csv` does: a folder "
           "written beside it and swapped in whole, never over a file read. Returns the tables' "
           "paths; RuntimeError when it cannot write them.")
      .def(
          "summary",
          [](const Run& r) {
            std::vector<std::pair<std::string, std::string>> out;
            for (const RoutineReport& rr : r.session.reports) {
              out.emplace_back(std::string(rr.run->routine->name), summaryLine(rr));
            }
            return out;
          },
          "One (routine, summary line) per routine, as the text report's summary has them.")
      .def_property_readonly(
          "summary_line", [](const Run& r) { return closingLine(r.session.reports); },
          "The run's closing line: \"run: 1 routine, 1 warning printed, 2 cells changed, ...\".")
      .def_property_readonly(
          "notes",
          [](const Run& r) {
            std::vector<std::string> out;
            forEachNote(r.problem,
                        [&](const Diagnostic& d) { out.push_back(reportNote(r.problem, d)); });
            return out;
          },
          "The report's notes: where the problem's values meet rules that may surprise.")
      .def_property_readonly(
          "printed", [](const Run& r) { return r.session.printed; },
          "The number of HOST_MSGPRINT calls over the run.")
      .def_property_readonly(
          "unexpected", [](const Run& r) { return r.session.unexpected; },
          "The number of changes outside what the routines write.")
      .def_property_readonly(
          "strict_reason", [](const Run& r) { return strictReason(r.session.reports); },
          "Why `vorax run --strict` would end with exit status 1, or \"\" when it would not.")
      .def_property_readonly(
          "library", [](const Run& r) { return r.options.library; },
          "The libvorax.so the run loaded.")
      .def_property_readonly(
          "components",
          [](const Run& r) {
            std::vector<std::string> ids;
            for (const Component& c : r.problem.components) ids.push_back(c.id);
            return ids;
          },
          "The components' identifiers, in order.");
}

}  // namespace vorax::python
