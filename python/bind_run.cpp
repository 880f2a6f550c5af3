// vorax._vorax, running: a problem run on the reference host as `vorax run` runs it, from the
// problem read or from the arrays it was made from.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "models/table.hpp"
#include "reading/arrays.hpp"
#include "reading/schema.hpp"
#include "report/session.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"

namespace vorax::python {

namespace {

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
  const FilledHost host(problem, guarded ? refhost::Mode::Guarded : refhost::Mode::Plain);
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
  run->placed = host.arrays();
  run->fill = hostFills();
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

}  // namespace

void bindRun(py::module_& m) {
  m.def("run", &runLoaded,
        "Runs the problem read on the reference host, as `vorax run` does, and returns the Run. "
        "The run takes the values read, without a copy: the Loaded is then consumed. library: "
        "another libvorax.so (\"\": default_library()); routines: the routines to run, by name, "
        "in this order (none: the problem's); guarded: every array between inaccessible pages; "
        "digits, exact, full: how the text report writes numbers and tables. Refused: ValueError "
        "for a problem that is not valid or a name that is no routine; RuntimeError for a problem "
        "that has run already, a library that cannot be loaded or lacks a routine, and while a "
        "numpy view of a placed host array is alive.",
        py::arg("loaded"), py::arg("library") = "",
        py::arg("routines") = std::vector<std::string>{}, py::arg("guarded") = false,
        py::arg("digits") = 6, py::arg("exact") = false, py::arg("full") = false);
  m.def("run_arrays", &runArrays,
        "Reads the problem again from its text and the arrays (as parse does) and runs it as run "
        "does, the host taking the values from the arrays themselves. Refused as run is, and "
        "with ValueError, its message the errors' lines, when they no longer make a problem.",
        py::arg("text"), py::arg("name"), py::arg("arrays"), py::arg("library") = "",
        py::arg("routines") = std::vector<std::string>{}, py::arg("guarded") = false,
        py::arg("digits") = 6, py::arg("exact") = false, py::arg("full") = false);
  m.def("default_library", &defaultModuleLibrary,
        "The libvorax.so a run loads when none is named: the one built beside this module in "
        "its build tree, else the one installed under the same prefix, else the loader's "
        "libvorax.so.1.");
}

}  // namespace vorax::python
