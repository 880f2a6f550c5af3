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

std::string textOf(Run& r) {
  explainRun(r);
  std::ostringstream out;
  writeText(out, r.problem, r.session.reports, r.options);
  return out.str();
}

std::string jsonOf(Run& r) {
  explainRun(r);
  std::ostringstream out;
  writeJson(out, r.problem, r.session.reports, r.options);
  return out.str();
}

std::string htmlOf(Run& r) {
  explainRun(r);
  std::ostringstream out;
  writeHtml(out, r.problem, r.session.reports, r.options);
  return out.str();
}

// The routines' events, warnings and summary as the JSON report has them, without the tables
// and changes (which the cell table and the grids give as arrays).
py::object eventsOf(Run& r) {
  explainRun(r);
  std::vector<RoutineReport> light;
  for (const RoutineReport& rr : r.session.reports) {
    RoutineReport l;
    l.run = rr.run;
    l.explanations = rr.explanations;
    l.printed = rr.printed;
    l.unexpected = rr.unexpected;
    light.push_back(std::move(l));
  }
  // The document as the JSON report writes it, read by Python's own json.
  std::ostringstream text;
  writeJson(text, r.problem, light, r.options);
  py::dict doc = py::module_::import("json").attr("loads")(text.str());
  py::list routines = doc["routines"];
  for (std::size_t k = 0; k < r.session.reports.size(); ++k) {
    const RoutineReport& rr = r.session.reports[k];
    py::dict jr = routines[k];
    jr["summary"] = summaryLine(rr);
    py::dict counts;
    const auto cc = categoryCounts(rr);
    for (int c = 0; c < kCategoryCount; ++c) {
      counts[py::str(std::string(categoryKey(static_cast<Category>(c))))] =
          cc[static_cast<std::size_t>(c)];
    }
    jr["categories"] = counts;
    for (const char* key : {"tables", "changes"}) {
      if (jr.contains(key)) PyDict_DelItemString(jr.ptr(), key);
    }
  }
  doc["summary"] = closingLine(r.session.reports);
  return doc;
}

// One entry per gate call, in the JSON report's order, as columns: routine, name (lists of
// str), class, number, answer (int64), records (a tuple of the lines printed, or None where the
// gate declined), explanation (str, or None where vorax has none).
py::dict warningsOf(Run& r) {
  explainRun(r);
  std::size_t count = 0;
  for (const RoutineReport& rr : r.session.reports) count += rr.run->gateCalls.size();
  py::list routine, name, records, explanation;
  py::array_t<std::int64_t> messageClass(static_cast<py::ssize_t>(count));
  py::array_t<std::int64_t> number(static_cast<py::ssize_t>(count));
  py::array_t<std::int64_t> answer(static_cast<py::ssize_t>(count));
  auto cb = messageClass.mutable_unchecked<1>();
  auto nb = number.mutable_unchecked<1>();
  auto ab = answer.mutable_unchecked<1>();
  py::ssize_t w = 0;
  std::map<std::string, py::str> names;  // the same few names, each made once
  const auto str = [&names](const std::string& s) {
    auto it = names.find(s);
    if (it == names.end()) it = names.emplace(s, py::str(s)).first;
    return it->second;
  };
  for (const RoutineReport& rr : r.session.reports) {
    const RoutineRun& run = *rr.run;
    const py::str routineName(std::string(run.routine->name));
    PrintLog::Reader prints;
    WarningExplanations::Reader explained;
    for (std::size_t k = 0; k < run.services.size(); ++k) {
      const ServiceLog::Entry call = run.services[k];
      if (call.service != "HOST_MSGCHECK") continue;
      const refhost::GateCall& g = run.gateCalls[call.index];
      if (w >= static_cast<py::ssize_t>(count)) break;
      routine.append(routineName);
      name.append(str(g.name));
      cb(w) = g.messageClass;
      nb(w) = g.messageNumber;
      ab(w) = g.answer;
      if (const PrintLog::Print* print = run.printAfter(k, &prints)) {
        py::tuple lines(print->issued.size());
        for (std::size_t l = 0; l < print->issued.size(); ++l) {
          lines[l] = py::str(print->issued[l]);
        }
        records.append(lines);
      } else {
        records.append(py::none());
      }
      if (call.index < rr.explanations.size()) {
        const WarningExplanation& e = rr.explanations.read(call.index, explained);
        explanation.append(e.text.empty() ? py::object(py::none()) : py::str(e.text));
      } else {
        explanation.append(py::none());
      }
      ++w;
    }
  }
  py::dict out;
  out["routine"] = routine;
  out["name"] = name;
  out["class"] = messageClass[py::slice(0, w, 1)];
  out["number"] = number[py::slice(0, w, 1)];
  out["answer"] = answer[py::slice(0, w, 1)];
  out["records"] = records;
  out["explanation"] = explanation;
  return out;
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

// The pair tables, in report order.
std::vector<std::pair<const RoutineReport*, const Table*>> pairTables(const Run& r) {
  std::vector<std::pair<const RoutineReport*, const Table*>> out;
  for (const RoutineReport& rr : r.session.reports) {
    for (const Table& t : rr.tables) {
      if (t.pairs) out.emplace_back(&rr, &t);
    }
  }
  return out;
}

// What tells the pair tables apart: routine, title, array, value, dataset, same_as of each.
py::list gridTablesOf(const Run& r) {
  py::list out;
  for (const auto& [rr, t] : pairTables(r)) {
    py::dict info;
    info["routine"] = std::string(rr->run->routine->name);
    info["title"] = t->title;
    info["array"] = t->array;
    info["value"] = t->value;
    info["dataset"] = t->dataset;
    info["same_as"] = t->sameAs;
    out.append(info);
  }
  return out;
}

// The host's arrays after set-up, which a later run fills anew: refused (RuntimeError) once it
// has, saying what the caller wants of them.
void requireHost(const Run& r, const std::string& what) {
  if (r.fill != hostFills()) {
    throw std::runtime_error(
        "vorax: the host has been filled again since this report's run: run "
        "the problem again to " +
        what);
  }
}

const char* layoutName(Layout l) {
  switch (l) {
    case Layout::Pair:
    case Layout::TauPair:
      return "pair";
    case Layout::Component:
      return "component";
    case Layout::ComponentOnce:
      return "component-once";
    case Layout::Record:
      return "record";
    case Layout::Group:
      return "group";
    case Layout::ComponentGroup:
      return "component-group";
    case Layout::ElementList:
      return "elements";
  }
  return "";
}

// Every value the host holds after set-up (heldValues), each a dict: routine, name, layout,
// diagonal (a pair value: whether the routine works on the diagonal pairs), part (the element
// list: 0 atomic numbers, 1 numbers of atoms).
py::list heldOf(const Run& r) {
  py::list out;
  for (const HeldValue& h : heldValues(r.placed)) {
    py::dict d;
    d["routine"] = std::string(h.array->routine->name);
    d["name"] = h.name;
    d["layout"] = layoutName(h.array->array->layout);
    d["diagonal"] = h.array->array->diagonal;
    d["part"] = h.array->array->source.part;
    out.append(d);
  }
  return out;
}

// One of pair table k's n x n arrays, row i and column j: "after" or "before" (NaN where the
// routine does not work on the cell) or "category" (codes, -1 there).
py::array gridOf(const Run& r, std::size_t k, const std::string& part) {
  const auto tables = pairTables(r);
  if (k >= tables.size()) throw py::index_error("vorax: no pair table " + std::to_string(k));
  if (part != "after" && part != "before" && part != "category") {
    throw std::invalid_argument("vorax: no array " + part + " of a pair table");
  }
  const Table& t = *tables[k].second;
  const auto rows = static_cast<py::ssize_t>(t.rows.size());
  const auto cols = static_cast<py::ssize_t>(t.columns.size());
  const double none = std::numeric_limits<double>::quiet_NaN();
  const auto each = [&](auto& out, auto of, auto outside) {
    auto o = out.template mutable_unchecked<2>();
    for (py::ssize_t i = 0; i < rows; ++i) {
      const Cells& cells = t.rows[static_cast<std::size_t>(i)].cells;
      for (py::ssize_t j = 0; j < cols; ++j) {
        const auto c = static_cast<std::size_t>(j);
        o(i, j) = c < cells.size() && cells[c].used ? of(cells[c]) : outside;
      }
    }
  };
  if (part == "category") {
    py::array_t<std::int16_t> category({rows, cols});
    each(
        category, [](const Cell& c) { return static_cast<std::int16_t>(c.category); },
        std::int16_t{-1});
    return category;
  }
  py::array_t<double> values({rows, cols});
  if (part == "after") {
    each(
        values, [](const Cell& c) { return c.after; }, none);
  } else {
    each(
        values, [](const Cell& c) { return c.changed ? c.before : c.after; }, none);
  }
  return values;
}

// Value `k` of heldValues as a new array, by data set first: a pair value (sets, n, n), row i
// and column j; a component's (sets, n); one shared by the data sets (1, n); a record (sets, n,
// width); a group's (sets, groups); a component's group counts (sets, n, groups); an element
// list (sets, n, 10).
py::array_t<double> heldArrayOf(const Run& r, std::size_t k) {
  requireHost(r, "read its values");
  const std::vector<HeldValue> held = heldValues(r.placed);
  if (k >= held.size()) throw py::index_error("no such value");
  const HeldValue& h = held[k];
  const ArraySpec& a = *h.array->array;
  const Dims d = r.problem.dims();
  const Index sets = a.layout == Layout::TauPair || a.layout == Layout::ComponentOnce ? 1 : d.nset;
  std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(sets)};
  switch (a.layout) {
    case Layout::Pair:
    case Layout::TauPair:
      shape.insert(shape.end(), {d.n, d.n});
      break;
    case Layout::Component:
    case Layout::ComponentOnce:
      shape.push_back(d.n);
      break;
    case Layout::Record:
      shape.insert(shape.end(), {d.n, a.width});
      break;
    case Layout::Group:
      shape.push_back(d.groups);
      break;
    case Layout::ComponentGroup:
      shape.insert(shape.end(), {d.n, d.groups});
      break;
    case Layout::ElementList:
      shape.insert(shape.end(), {d.n, 10});
      break;
  }
  py::array_t<double> out(shape);
  double* x = out.mutable_data();
  const Index rows = shape.size() > 1 ? shape[1] : 1;
  const Index columns = shape.size() > 2 ? shape[2] : 1;
  // A pair array's cells are read in the host's order, column j by column, each written to its
  // row i.
  const bool pairs = a.layout == Layout::Pair || a.layout == Layout::TauPair;
  for (Index s = 1; s <= sets; ++s) {
    for (Index outer = 1; outer <= (pairs ? columns : rows); ++outer) {
      for (Index inner = 1; inner <= (pairs ? rows : columns); ++inner) {
        const Index i = pairs ? inner : outer;
        const Index c = pairs ? outer : inner;
        CellAddress at{.s = s};
        switch (a.layout) {
          case Layout::Pair:
          case Layout::TauPair:
            at.i = i, at.j = c, at.v = h.value;
            break;
          case Layout::Group:
            at.k = i;
            break;
          case Layout::Record:
            at.i = i, at.v = c;
            break;
          case Layout::ComponentGroup:
            at.i = i, at.k = c;
            break;
          case Layout::ElementList:
            at.i = i, at.e = c;
            break;
          default:
            at.i = i;
        }
        x[((s - 1) * rows + i - 1) * columns + c - 1] = heldValue(*h.array, d, at);
      }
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
std::vector<std::string> writeCsvFolder(Run& r, const std::string& dir) {
  explainRun(r);
  std::string error;
  OutputFolder folder(dir, "the CSV folder");
  if (!folder.check(error) || !notAnInput(dir, "the CSV folder", r.problem.inputs, error) ||
      !folder.open(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  // The input tables and the problem file are read from the host.
  requireHost(r, "write its CSV tables");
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
      .def("warnings", &warningsOf,
           "One entry per gate call, as the JSON report lists them, in columns: routine, name, "
           "class, number, answer, records (a tuple of the lines printed, or None) and "
           "explanation (or None).")
      .def("cells", &cellsOf,
           "Every cell a routine works on, as columns of one entry per cell: table (an index "
           "into tables: routine, title, array, value, dataset, pairs, same_as), i, j and value "
           "(codes into labels; j \"\" but for a pair table), before and after (float64), "
           "changed (bool) and category (a code into categories).")
      .def("grid_tables", &gridTablesOf,
           "What tells the pair tables apart, in report order: a list of dicts with routine, "
           "title, array, value, dataset and same_as.")
      .def("grid", &gridOf,
           "One of pair table k's (of grid_tables) n x n numpy arrays, row i and column j, a new "
           "one at each call: part \"after\" or \"before\" (the values; NaN where the "
           "routine does not work on the cell) or \"category\" (codes; -1 there).",
           py::arg("k"), py::arg("part"))
      .def("held", &heldOf,
           "Every value the host holds after set-up, by the name a problem file gives it: a list "
           "of dicts with routine, name, layout, diagonal and part.")
      .def("held_array", &heldArrayOf, py::arg("k"),
           "Value k of held() as a new numpy array, data set first; RuntimeError once the host "
           "has been filled again.")
      .def(
          "write_json",
          [](Run& r, const std::string& path) {
            explainRun(r);
            writeFile(r, path, "the JSON report", [&](std::ostream& out) {
              writeJson(out, r.problem, r.session.reports, r.options);
            });
          },
          "Writes the JSON report to the path given, as `vorax run --json` does: under a "
          "temporary name, put in place when complete, never over a file read. RuntimeError "
          "when it cannot.")
      .def(
          "write_html",
          [](Run& r, const std::string& path) {
            explainRun(r);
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
          "The components' identifiers, in order.")
      .def_property_readonly(
          "groups", [](const Run& r) { return r.problem.groups; },
          "The functional groups' names, in order.");
}

}  // namespace vorax::python
