// vorax._vorax: the command line's reading, running and reports, bound for Python.
//
// A thin layer: every rule lives in the command line's libraries (vorax_cli_reader and
// vorax_cli_report) and the reference host; this file only turns their results into Python
// objects and numpy arrays. The Python package vorax (vorax/__init__.py) builds the tables.
//
// The reference host's areas are process-wide, so is what is bound here: one problem at a time,
// always with the interpreter's lock held.
#include <dlfcn.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "models/table.hpp"
#include "output/not_an_input.hpp"
#include "output/output_file.hpp"
#include "output/output_folder.hpp"
#include "reading/json_events.hpp"
#include "reading/load.hpp"
#include "reading/schema.hpp"
#include "report/check.hpp"
#include "report/csv.hpp"
#include "report/page.hpp"
#include "report/report.hpp"
#include "report/session.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"

namespace py = pybind11;
using namespace vorax::cli;
namespace refhost = vorax::refhost;

namespace {

#ifndef VORAX_PY_BUILD_LIBRARY
#define VORAX_PY_BUILD_LIBRARY ""
#endif
#ifndef VORAX_PY_BUILD_MODULE
#define VORAX_PY_BUILD_MODULE ""
#endif
#ifndef VORAX_PY_LIBDIR_FROM_MODULE
#define VORAX_PY_LIBDIR_FROM_MODULE "../../.."
#endif

std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return !path.empty() && realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// This extension module's own file.
std::string modulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&modulePath), &info) == 0 || !info.dli_fname) return "";
  return canonical(info.dli_fname);
}

// The libvorax.so a run loads when none is named: the one built beside this module in its build
// tree, else the one installed under the same prefix, else the loader's libvorax.so.1.
std::string defaultModuleLibrary() {
  const std::string self = modulePath();
  if (!self.empty() && self == canonical(VORAX_PY_BUILD_MODULE)) {
    const std::string built = canonical(VORAX_PY_BUILD_LIBRARY);
    if (!built.empty()) return VORAX_PY_BUILD_LIBRARY;
  }
  const auto slash = self.rfind('/');
  if (slash != std::string::npos) {
    const std::string beside =
        canonical(self.substr(0, slash) + "/" + VORAX_PY_LIBDIR_FROM_MODULE + "/libvorax.so.1");
    if (!beside.empty()) return beside;
  }
  return "libvorax.so.1";
}

// The reference host is loaded with this module, local to it; libvorax.so, loaded with dlopen
// later, finds the host's names only in the global scope. Promoting the already loaded host
// there is what an executable host does by exporting its names.
void exportHostNames() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&refhost::reset), &info) == 0 || !info.dli_fname) {
    throw std::runtime_error("vorax: cannot find the reference host library");
  }
  if (!dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD)) {
    const char* why = dlerror();
    throw std::runtime_error(std::string("vorax: cannot export the reference host's names: ") +
                             (why ? why : "unknown error"));
  }
}

// ---- Numpy views of the host ---------------------------------------------------------------

// Views of placed arrays alive; the host releases its arrays when it is reset, so it is not
// reset while any is alive.
std::size_t liveViews = 0;

void requireNoViews(const std::string& what) {
  if (liveViews == 0) return;
  throw std::runtime_error(
      what + ": " + std::to_string(liveViews) +
      " numpy view(s) of the reference host's placed arrays are still alive; the host releases "
      "its arrays when it is filled again, so delete the views first (del view)");
}

// What the lower level has laid out since the host was last reset: the cells placed at each
// HOST_PLOC slot and the components whose identifiers and formulas the host holds. A routine
// called by name reads its arrays for the counts the host holds; called on less, it would read
// outside them, so it is refused first.
std::map<Index, std::size_t> placedCells;
Index componentsHeld = 0;

void forgetLayout() {
  placedCells.clear();
  componentsHeld = 0;
}

py::array viewOf(const refhost::Block& b, bool real) {
  ++liveViews;
  py::capsule owner(b.data(), [](void*) { --liveViews; });
  const auto cells = static_cast<py::ssize_t>(b.size());
  if (real) return py::array_t<double>({cells}, {8}, reinterpret_cast<double*>(b.data()), owner);
  return py::array_t<std::int64_t>({cells}, {8}, b.data(), owner);
}

// A fixed area: static for the life of the process, so a view needs no owner.
template <typename T>
py::array areaView(T* first, std::size_t count, bool writeable = true) {
  py::capsule none(first, [](void*) {});
  py::array a = py::array_t<T>({static_cast<py::ssize_t>(count)},
                               {static_cast<py::ssize_t>(sizeof(T))}, first, none);
  if (!writeable) a.attr("setflags")(py::arg("write") = false);
  return a;
}

// ---- Problems ------------------------------------------------------------------------------

struct Loaded {
  LoadResult result;
  std::string path;       // the file read, or "" for text
  bool consumed = false;  // run: the host took the given values
};

py::object orNone(bool known, py::object x) { return known ? x : py::none(); }

py::dict diagnostic(const Diagnostic& d) {
  py::dict out;
  out["file"] = d.file;
  out["pointer"] = orNone(d.hasPointer, py::str(d.pointer));
  out["line"] = orNone(d.at.known(), py::int_(d.at.line));
  out["column"] = orNone(d.at.known(), py::int_(d.at.column));
  out["message"] = d.message;
  out["text"] = d.text();
  return out;
}

std::shared_ptr<Loaded> loadFile(const std::string& path, std::uint64_t maxBytes) {
  auto l = std::make_shared<Loaded>();
  ReadOptions o;
  if (maxBytes > 0) o.maxBytes = maxBytes;
  l->result = loadProblemFile(path, o);
  l->path = path;
  return l;
}

// One array handed over: (section, list, field, data set, values, given).
using ArrayArgument =
    std::tuple<std::string, std::string, std::string, Index,
               py::array_t<double, py::array::c_style | py::array::forcecast>,
               py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>>;

// The arrays handed over, as the reader takes them; they point into the numpy arrays, which
// outlive them.
std::vector<ArrayValues> arrayValues(const std::vector<ArrayArgument>& arrays) {
  std::vector<ArrayValues> values;
  for (const auto& [section, list, field, dataset, x, given] : arrays) {
    if (x.ndim() < 1 || x.ndim() > 2 || x.ndim() != given.ndim() || x.size() != given.size()) {
      throw std::invalid_argument("vorax: " + section + " " + field +
                                  ": values and mask of different shapes");
    }
    ArrayValues av;
    av.section = section;
    av.list = list;
    av.field = field;
    av.dataset = dataset;
    av.rows = x.shape(0);
    av.cols = x.ndim() == 2 ? x.shape(1) : 1;
    av.x = x.data();
    av.given = given.data();
    values.push_back(std::move(av));
  }
  return values;
}

LoadResult parseValues(const std::string& text, const std::string& name,
                       const std::vector<ArrayValues>& values) {
  ReadOptions o;
  if (!values.empty()) o.arrays = &values;
  LoadResult result = parseProblem(text, name, o);
  // The text was made from the caller's objects: its lines and columns mean nothing to the
  // caller, and a place is told by its pointer alone (a CSV table's lines stay).
  auto unplace = [&](Diagnostic& d) {
    if (d.file == name && d.hasPointer) d.at = Position{};
  };
  for (Diagnostic& d : result.errors) unplace(d);
  for (Diagnostic& d : result.problem.notes) unplace(d);
  return result;
}

// With `keep` false, only what the problem says of itself is kept, not its values: a problem
// made from arrays is read again from them when it runs.
std::shared_ptr<Loaded> parseText(const std::string& text, const std::string& name,
                                  const std::vector<ArrayArgument>& arrays, bool keep) {
  auto l = std::make_shared<Loaded>();
  l->result = parseValues(text, name, arrayValues(arrays));
  if (!keep) {
    l->result.problem.releaseGivenValues();
    l->consumed = true;
  }
  return l;
}

// A problem read from a folder of its own (CSV tables handed over as pandas tables): named
// `name` again, and the tables by their names in that folder.
void renameFolder(Loaded& l, const std::string& folder, const std::string& name) {
  Problem& p = l.result.problem;
  const std::string shown = p.file;
  auto rename = [&](std::string& file) {
    if (file == shown) {
      file = name;
    } else if (file.rfind(folder, 0) == 0) {
      file.erase(0, folder.size());
    }
  };
  for (Diagnostic& d : p.notes) rename(d.file);
  for (Diagnostic& d : l.result.errors) rename(d.file);
  p.file = name;
}

// What `vorax check` prints for the problem, and its exit status: (status, out, err).
std::tuple<int, std::string, std::string> checkText(const Loaded& l, bool json) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = static_cast<int>(
      reportCheck(l.result, l.path.empty() ? l.result.problem.file : l.path, json, out, err));
  return {status, out.str(), err.str()};
}

// ---- Runs ----------------------------------------------------------------------------------

struct Run {
  Problem problem;
  Session session;
  ReportOptions options;
};

// Runs the problem on the reference host, as `vorax run` does. `arrays`: the arrays it was read
// from, which then fill the host directly where the reader's copy of their values is released.
std::shared_ptr<Run> runProblem(Problem&& read, const std::vector<ArrayValues>* arrays,
                                const std::string& libraryPath,
                                const std::vector<std::string>& routines, bool guarded, int digits,
                                bool exact, bool full) {
  requireNoViews("vorax: run");
  auto run = std::make_shared<Run>();
  Problem& problem = run->problem;
  problem = std::move(read);
  if (!routines.empty()) {
    problem.routines.clear();
    for (const std::string& name : routines) {
      const RoutineSpec* r = findRoutine(name);
      if (!r) {
        throw std::invalid_argument("vorax: " + name + ": no such routine; the routines are " +
                                    knownRoutines());
      }
      problem.routines.push_back(r);
    }
  }
  Library library(libraryPath.empty() ? defaultModuleLibrary() : libraryPath);
  if (!library.loaded()) throw std::runtime_error("vorax: " + library.error());
  std::vector<void*> entries;
  std::string error;
  if (!resolveRoutines(problem, library, entries, error)) {
    throw std::runtime_error("vorax: " + error);
  }
  forgetLayout();  // the host is filled anew
  const std::vector<std::string> released =
      arrays ? releaseArraySources(problem, *arrays) : std::vector<std::string>{};
  const Host host(problem, guarded ? refhost::Mode::Guarded : refhost::Mode::Plain);
  if (arrays) {
    fillFromArrays(
        [&host](const ArraySpec& a) {
          const PlacedArray* placed = host.find(a);
          return placed ? &placed->block : nullptr;
        },
        problem, *arrays, released);
  }
  problem.releaseGivenValues();  // the host holds them now
  const Display display{exact ? 0 : digits, problem.host.marker};
  runSession(problem, host, entries, display, run->session);
  run->options = ReportOptions{"", library.path(), display, full, reportNotes(problem)};
  return run;
}

// A problem read: the run takes its values (it is then spent; a second run reads it again).
std::shared_ptr<Run> runLoaded(Loaded& l, const std::string& libraryPath,
                               const std::vector<std::string>& routines, bool guarded, int digits,
                               bool exact, bool full) {
  if (!l.result.ok) throw std::invalid_argument("vorax: the problem is not valid");
  if (l.consumed) throw std::logic_error("vorax: this problem has run already; read it again");
  l.consumed = true;
  return runProblem(std::move(l.result.problem), nullptr, libraryPath, routines, guarded, digits,
                    exact, full);
}

// A problem made from arrays, read from them again and run: the host takes the values from the
// arrays themselves. Raises ValueError with the errors should they no longer make a problem.
std::shared_ptr<Run> runArrays(const std::string& text, const std::string& name,
                               const std::vector<ArrayArgument>& arrays,
                               const std::string& libraryPath,
                               const std::vector<std::string>& routines, bool guarded, int digits,
                               bool exact, bool full) {
  const std::vector<ArrayValues> values = arrayValues(arrays);
  LoadResult read = parseValues(text, name, values);
  if (!read.ok) {
    std::string lines;
    for (const std::string& e : read.errorLines()) lines += (lines.empty() ? "" : "\n") + e;
    throw std::invalid_argument(lines);
  }
  return runProblem(std::move(read.problem), &values, libraryPath, routines, guarded, digits, exact,
                    full);
}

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
  py::array_t<std::uint8_t> category(static_cast<py::ssize_t>(count));
  auto tb = table.mutable_unchecked<1>();
  auto ib = iCode.mutable_unchecked<1>();
  auto jb = jCode.mutable_unchecked<1>();
  auto vb = valueCode.mutable_unchecked<1>();
  auto bb = before.mutable_unchecked<1>();
  auto ab = after.mutable_unchecked<1>();
  auto chb = changed.mutable_unchecked<1>();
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
          // A pair table's columns are the second components; another table's its values.
          const std::int32_t column = c < columns.size() ? columns[c] : none;
          jb(k) = t.pairs ? column : none;
          vb(k) = t.pairs ? value : column;
          ab(k) = cell.after;
          bb(k) = cell.changed ? cell.before : cell.after;
          chb(k) = cell.changed;
          cb(k) = static_cast<std::uint8_t>(cell.category);
          ++k;
        }
      }
      ++tk;
    }
  }
  py::list categories;
  for (int c = 0; c < kCategoryCount; ++c) {
    categories.append(std::string(categoryKey(static_cast<Category>(c))));
  }
  py::dict out;
  out["tables"] = tables;
  out["labels"] = labels;
  out["categories"] = categories;
  out["table"] = table;
  out["i"] = iCode;
  out["j"] = jCode;
  out["value"] = valueCode;
  out["before"] = before;
  out["after"] = after;
  out["changed"] = changed;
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
void writeFile(const std::string& path, const char* what,
               const std::function<void(std::ostream&)>& write) {
  std::string error;
  OutputFile file(path, what);
  if (!file.check(error) || !notAnInput(path, what, error) || !file.open(error)) {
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
  if (!folder.check(error) || !notAnInput(dir, "the CSV folder", error) || !folder.open(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  std::vector<std::string> files =
      writeCsvTables(folder.path(), r.problem, r.session.reports, error);
  if (!error.empty()) throw std::runtime_error("vorax: --csv: " + error);
  if (!folder.finish(files, error) || !folder.place(error)) {
    throw std::runtime_error("vorax: " + error);
  }
  for (std::string& f : files) f = dir + "/" + f.substr(f.rfind('/') + 1);
  return files;
}

// ---- The model sections, for the keyword arguments ------------------------------------------

py::list sectionsOf() {
  py::list out;
  for (const SectionSchema& s : schemas()) {
    py::dict section;
    section["name"] = s.name;
    py::list routines;
    for (const RoutineSpec* r : s.routines) routines.append(std::string(r->name));
    section["routines"] = routines;
    py::list lists;
    for (const ListSchema& l : s.lists) {
      py::dict list;
      list["name"] = l.name;
      list["kind"] = l.kind == ListKind::Pairs        ? "pairs"
                     : l.kind == ListKind::Components ? "components"
                     : l.kind == ListKind::Groups     ? "groups"
                                                      : "map";
      py::list fields;
      if (l.kind == ListKind::Pairs) {
        const ArraySpec& a = *l.fields.front().array;
        for (int v = 1; v <= a.width; ++v) fields.append(valueName(a, v));
        list["one_dataset"] = a.layout == Layout::TauPair;
        list["csv_key"] = csvKey(l);
      } else {
        for (const Field& f : l.fields) {
          const Layout layout = f.array->layout;
          if (layout != Layout::Component && layout != Layout::ComponentOnce &&
              layout != Layout::Record) {
            continue;
          }
          fields.append(py::make_tuple(f.name, layout == Layout::Record ? f.array->width : 0));
        }
        list["one_dataset"] =
            l.kind == ListKind::Map ||
            (!l.fields.empty() && l.fields.front().array->layout == Layout::ComponentOnce);
      }
      list["fields"] = fields;
      lists.append(list);
    }
    section["lists"] = lists;
    out.append(section);
  }
  return out;
}

// ---- The lower level: the reference host itself ---------------------------------------------

struct LayoutEntry {
  const char* name;
  std::int64_t slot, cells, shape;
};
const LayoutEntry kLayouts[] = {
#include "vorax_layouts.inc"
};

const LayoutEntry& layoutNamed(const std::string& name) {
  std::string key = name;
  if (key.rfind("VORAX_", 0) == 0) key.erase(0, 6);
  for (const LayoutEntry& e : kLayouts) {
    if (key == e.name) return e;
  }
  std::string names;
  for (const LayoutEntry& e : kLayouts) names += (names.empty() ? "" : ", ") + std::string(e.name);
  throw std::invalid_argument("vorax: no array layout " + name + "; the layouts are " + names);
}

std::string shapeName(std::int64_t shape) {
  switch (shape) {
    case VORAX_SHAPE_COMPONENT:
      return "component";
    case VORAX_SHAPE_COMPONENT_ONCE:
      return "component once";
    case VORAX_SHAPE_ORDERED_PAIR:
      return "ordered pair";
    case VORAX_SHAPE_GROUP:
      return "group";
    case VORAX_SHAPE_COMPONENT_GROUP:
      return "component group";
  }
  return "other";
}

// The library the lower level calls into, loaded once.
std::unique_ptr<Library> hostLibrary;

void requireLayout(const RoutineSpec& r, std::int64_t nset) {
  const Index n = HOST_NCOMP[0];
  const Index groups = HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL - 1];
  const std::string name(r.name);
  if (n < 0 || groups < 0) {
    throw std::invalid_argument("vorax: " + name + ": HOST_NCOMP holds a negative count");
  }
  if (n > componentsHeld) {
    throw std::invalid_argument("vorax: " + name + ": HOST_NCOMP holds " + std::to_string(n) +
                                " components and the host the identifiers of " +
                                std::to_string(componentsHeld) + " (set_components)");
  }
  const Dims d{n, std::max<std::int64_t>(nset, 0), groups};
  for (const ArraySpec& a : r.arrays) {
    if (a.slot <= 0) continue;  // the tau array, passed by reference
    const auto needed = static_cast<std::size_t>(cellCount(a, d));
    if (needed == 0) continue;
    const auto placed = placedCells.find(a.slot);
    if (placed == placedCells.end() || placed->second < needed) {
      throw std::invalid_argument(
          "vorax: " + name + " reads HOST_PLOC slot " + std::to_string(a.slot) + " (" +
          std::string(a.title) + "): " + std::to_string(needed) + " cells for " +
          std::to_string(n) + " components and " + std::to_string(d.nset) + " data sets, " +
          (placed == placedCells.end() ? std::string("and none is placed")
                                       : "and " + std::to_string(placed->second) + " are placed") +
          " (place it first)");
    }
  }
}

void callRoutine(const std::string& name, std::int64_t nset, py::object tau,
                 const std::string& libraryPath) {
  const RoutineSpec* routine = findRoutine(name);
  if (!routine) {
    throw std::invalid_argument("vorax: " + name + ": no such routine; the routines are " +
                                knownRoutines());
  }
  const std::string path = libraryPath.empty() ? defaultModuleLibrary() : libraryPath;
  if (!hostLibrary || hostLibrary->path() != path) {
    hostLibrary.reset();
    auto l = std::make_unique<Library>(path);
    if (!l->loaded()) throw std::runtime_error("vorax: " + l->error());
    hostLibrary = std::move(l);
  }
  void* entry = hostLibrary->routine(routine->name);
  if (!entry) throw std::runtime_error("vorax: " + hostLibrary->error());
  requireLayout(*routine, routine->call == Call::Tau ? 1 : nset);
  if (routine->call == Call::Tau) {
    // The routine writes into the array itself: a float64 array in one piece, not a copy.
    const auto* t = tau.is_none() ? nullptr : py::isinstance<py::array>(tau) ? &tau : nullptr;
    py::array a = t ? tau.cast<py::array>() : py::array();
    if (!t || !a.dtype().is(py::dtype::of<double>()) || !(a.flags() & py::array::c_style) ||
        !a.writeable()) {
      throw std::invalid_argument("vorax: " + name +
                                  " takes the tau array: a writeable, contiguous float64 numpy "
                                  "array (host.allocate gives one)");
    }
    const std::int64_t n = HOST_NCOMP[0];
    if (a.size() < static_cast<py::ssize_t>(VORAX_AGTAUIJ_TAU_CELLS * n * n)) {
      throw std::invalid_argument("vorax: the tau array holds fewer than 8 n^2 values");
    }
    reinterpret_cast<TauRoutine>(entry)(&n, static_cast<double*>(a.mutable_data()));
  } else {
    reinterpret_cast<NsetRoutine>(entry)(&nset);
  }
}

}  // namespace

PYBIND11_MODULE(_vorax, m) {
  m.doc() = "The vorax command line's reading, running and reports, bound for Python";
  exportHostNames();
  m.attr("version") = VORAX_VERSION;
  // Out of memory anywhere (the host's arrays, the copies a report compares, the report): said
  // as the command line says it.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const std::bad_alloc&) {
      PyErr_SetString(PyExc_MemoryError,
                      "vorax: out of memory: this problem needs more memory than this process "
                      "may use");
    }
  });

  py::class_<Loaded, std::shared_ptr<Loaded>>(m, "Loaded")
      .def_property_readonly("ok", [](const Loaded& l) { return l.result.ok; })
      .def_property_readonly("consumed", [](const Loaded& l) { return l.consumed; })
      .def_property_readonly("errors",
                             [](const Loaded& l) {
                               py::list out;
                               for (const Diagnostic& d : l.result.errors)
                                 out.append(diagnostic(d));
                               return out;
                             })
      .def_property_readonly("error_lines", [](const Loaded& l) { return l.result.errorLines(); })
      .def_property_readonly("errors_not_shown",
                             [](const Loaded& l) { return l.result.errorsNotShown; })
      .def_property_readonly("notes",
                             [](const Loaded& l) {
                               py::list out;
                               for (const Diagnostic& d : l.result.problem.notes) {
                                 out.append(diagnostic(d));
                               }
                               return out;
                             })
      .def_property_readonly("note_lines",
                             [](const Loaded& l) { return noteLines(l.result.problem); })
      .def_property_readonly("file", [](const Loaded& l) { return l.result.problem.file; })
      .def_property_readonly("title", [](const Loaded& l) { return l.result.problem.title; })
      .def_property_readonly("datasets", [](const Loaded& l) { return l.result.problem.datasets; })
      .def_property_readonly("groups", [](const Loaded& l) { return l.result.problem.groups; })
      .def_property_readonly("sections", [](const Loaded& l) { return l.result.problem.sections; })
      .def_property_readonly("components",
                             [](const Loaded& l) {
                               py::list out;
                               for (const Component& c : l.result.problem.components) {
                                 out.append(py::make_tuple(c.id, c.formula));
                               }
                               return out;
                             })
      .def_property_readonly("routines", [](const Loaded& l) {
        std::vector<std::string> out;
        for (const RoutineSpec* r : l.result.problem.routines) out.emplace_back(r->name);
        return out;
      });

  m.def("load", &loadFile, py::arg("path"), py::arg("max_bytes") = 0);
  m.def("parse", &parseText, py::arg("text"), py::arg("name"), py::arg("arrays"),
        py::arg("keep") = true);
  m.def("rename_folder", &renameFolder, py::arg("loaded"), py::arg("folder"), py::arg("name"));
  m.def("check_text", &checkText, py::arg("loaded"), py::arg("json") = false);
  m.def("sections", &sectionsOf);
  m.def("known_routines", &knownRoutines);

  py::class_<Run, std::shared_ptr<Run>>(m, "Run")
      .def("text", &textOf)
      .def("json", &jsonOf)
      .def("html", &htmlOf)
      .def("events", &eventsOf)
      .def("cells", &cellsOf)
      .def("grids", &gridsOf)
      .def("write_json",
           [](const Run& r, const std::string& path) {
             writeFile(path, "the JSON report", [&](std::ostream& out) {
               writeJson(out, r.problem, r.session.reports, r.options);
             });
           })
      .def("write_html",
           [](const Run& r, const std::string& path) {
             writeFile(path, "the HTML page", [&](std::ostream& out) {
               writeHtml(out, r.problem, r.session.reports, r.options);
             });
           })
      .def("write_csv", &writeCsvFolder)
      .def("summary",
           [](const Run& r) {
             std::vector<std::pair<std::string, std::string>> out;
             for (const RoutineReport& rr : r.session.reports) {
               out.emplace_back(std::string(rr.run->routine->name), summaryLine(rr));
             }
             return out;
           })
      .def_property_readonly("summary_line",
                             [](const Run& r) { return closingLine(r.session.reports); })
      .def_property_readonly("notes", [](const Run& r) { return r.options.notes; })
      .def_property_readonly("printed", [](const Run& r) { return r.session.printed; })
      .def_property_readonly("unexpected", [](const Run& r) { return r.session.unexpected; })
      .def_property_readonly("strict_reason",
                             [](const Run& r) { return strictReason(r.session.reports); })
      .def_property_readonly("library", [](const Run& r) { return r.options.library; })
      .def_property_readonly("components", [](const Run& r) {
        std::vector<std::string> ids;
        for (const Component& c : r.problem.components) ids.push_back(c.id);
        return ids;
      });

  m.def("run", &runLoaded, py::arg("loaded"), py::arg("library") = "",
        py::arg("routines") = std::vector<std::string>{}, py::arg("guarded") = false,
        py::arg("digits") = 6, py::arg("exact") = false, py::arg("full") = false);
  m.def("run_arrays", &runArrays, py::arg("text"), py::arg("name"), py::arg("arrays"),
        py::arg("library") = "", py::arg("routines") = std::vector<std::string>{},
        py::arg("guarded") = false, py::arg("digits") = 6, py::arg("exact") = false,
        py::arg("full") = false);
  m.def("default_library", &defaultModuleLibrary);

  // ---- vorax.host: the reference host for host developers ----
  py::module_ h = m.def_submodule("host", "The reference host's areas, arrays and logs");
  h.def(
      "reset",
      [](bool guarded) {
        requireNoViews("vorax.host.reset");
        refhost::reset(guarded ? refhost::Mode::Guarded : refhost::Mode::Plain);
        forgetLayout();
      },
      py::arg("guarded") = false);
  h.def("layouts", []() {
    py::dict out;
    for (const LayoutEntry& e : kLayouts) {
      out[py::str(e.name)] = py::make_tuple(e.slot, e.cells, shapeName(e.shape));
    }
    return out;
  });
  h.def(
      "place",
      [](const std::string& name, Index n, Index nset, Index groups, bool real) {
        const LayoutEntry& e = layoutNamed(name);
        const vorax_array a{e.slot, e.cells, e.shape};
        if (n < 0 || nset < 0 || groups < 0) throw std::invalid_argument("vorax: negative count");
        const refhost::Block b = refhost::place(a, refhost::Extent{n, nset, groups});
        placedCells[e.slot] = b.size();
        return viewOf(b, real);
      },
      py::arg("name"), py::arg("n"), py::arg("nset") = 1, py::arg("groups") = 0,
      py::arg("real") = true);
  h.def(
      "place_slot",
      [](Index slot, std::size_t cells, bool real) {
        if (slot < 1 || slot > VORAX_PLOC_SLOTS) {
          throw std::invalid_argument("vorax: HOST_PLOC slots are 1 to " +
                                      std::to_string(VORAX_PLOC_SLOTS));
        }
        const refhost::Block b = refhost::place(slot, cells);
        placedCells[slot] = b.size();
        return viewOf(b, real);
      },
      py::arg("slot"), py::arg("cells"), py::arg("real") = true);
  h.def(
      "allocate", [](std::size_t cells) { return viewOf(refhost::allocate(cells), true); },
      py::arg("cells"));
  h.def(
      "set_components",
      [](const std::vector<std::pair<std::string, std::string>>& components) {
        std::vector<refhost::Component> cs;
        for (const auto& [id, formula] : components) {
          if (id.size() > 8 || formula.size() > 12) {
            throw std::invalid_argument("vorax: identifiers hold up to 8 characters, formulas 12");
          }
          cs.push_back({id, formula});
        }
        refhost::setComponents(cs);
        componentsHeld = static_cast<Index>(cs.size());
      },
      py::arg("components"));
  h.def("set_component_count", &refhost::setComponentCount);
  h.def("set_group_count", &refhost::setGroupCount);
  h.def("set_marker", &refhost::setMarker);
  h.def("set_tolerance", &refhost::setTolerance);
  h.def("set_control", [](Index cell, std::int64_t v) {
    if (cell < 1 || cell > VORAX_ICON_SUPPRESSION_CELL)
      throw std::invalid_argument("vorax: HOST_ICON cell out of range");
    refhost::setControl(cell, v);
  });
  h.def("set_message_control", [](Index cell, std::int64_t v) {
    if (cell < 1 || cell > VORAX_MSGCTL_GATE_CELL)
      throw std::invalid_argument("vorax: HOST_MSGCTL cell out of range");
    refhost::setMessageControl(cell, v);
  });
  h.def("set_quote", [](const std::string& q) {
    if (q.size() != 1) throw std::invalid_argument("vorax: the quote is one character");
    refhost::setQuote(q[0]);
  });
  h.def("set_trace_unit", &refhost::setTraceUnit);
  h.def("set_gate_answers", &refhost::setGateAnswers, py::arg("answers"),
        py::arg("thereafter") = 1);
  h.def("set_parfetch_switches", &refhost::setParFetchSwitches, py::arg("switches"),
        py::arg("thereafter") = 0);
  h.def("area", [](const std::string& name) -> py::array {
    // The slots are read only: they point where place() put the arrays, which is what a
    // routine called by name is checked against.
    if (name == "HOST_PLOC") return areaView(HOST_PLOC, VORAX_PLOC_SLOTS, false);
    if (name == "HOST_CLOC") return areaView(HOST_CLOC, VORAX_CLOC_SLOTS, false);
    if (name == "HOST_NCOMP") return areaView(HOST_NCOMP, VORAX_NCOMP_GROUPS_CELL);
    if (name == "HOST_RCON") return areaView(HOST_RCON, VORAX_RCON_TOLERANCE_CELL);
    if (name == "HOST_ICON") return areaView(HOST_ICON, VORAX_ICON_SUPPRESSION_CELL);
    if (name == "HOST_MSGCTL") return areaView(HOST_MSGCTL, VORAX_MSGCTL_GATE_CELL);
    if (name == "HOST_PRIV") {
      return areaView(HOST_PRIV, VORAX_PRIV_TRACE_UNIT_BYTE / VORAX_CELL_BYTES + 1);
    }
    if (name == "HOST_MSGBUF") {
      return areaView(reinterpret_cast<std::uint8_t*>(HOST_MSGBUF),
                      VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH);
    }
    throw std::invalid_argument(
        "vorax: no host area " + name +
        "; the areas are HOST_PLOC, HOST_CLOC, HOST_NCOMP, HOST_RCON, HOST_ICON, HOST_MSGCTL, "
        "HOST_PRIV and HOST_MSGBUF");
  });
  h.def("call", &callRoutine, py::arg("routine"), py::arg("nset") = 1, py::arg("tau") = py::none(),
        py::arg("library") = "");
  h.def("pair_element", &refhost::pairElement, py::arg("V"), py::arg("n"), py::arg("v"),
        py::arg("i"), py::arg("j"), py::arg("s") = 1);
  h.def("component_element", &refhost::componentElement, py::arg("r"), py::arg("n"), py::arg("c"),
        py::arg("i"), py::arg("s") = 1);
  h.def("service_calls", []() {
    py::list out;
    for (const auto& c : refhost::serviceCalls()) out.append(py::make_tuple(c.service, c.index));
    return out;
  });
  h.def("gate_calls", []() {
    py::list out;
    for (const auto& g : refhost::gateCalls()) {
      py::dict d;
      d["name"] = g.name;
      d["class"] = g.messageClass;
      d["number"] = g.messageNumber;
      d["level"] = g.level;
      d["setting"] = g.setting;
      d["p6"] = g.p6;
      d["p7"] = g.p7;
      d["p8"] = g.p8;
      d["answer"] = g.answer;
      out.append(d);
    }
    return out;
  });
  h.def("prints", []() {
    py::list out;
    for (const auto& p : refhost::prints()) out.append(p.issued);
    return out;
  });
  h.def("unit_lines", []() {
    py::list out;
    for (const auto& l : refhost::unitLines()) out.append(py::make_tuple(l.unit, l.text));
    return out;
  });
  h.def("message_buffer", []() {
    const auto records = refhost::messageBuffer();
    return std::vector<std::string>(records.begin(), records.end());
  });
  h.def("clear_logs", &refhost::clearLogs);
}
