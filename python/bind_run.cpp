// vorax._vorax, running: a problem run on the reference host as `vorax run` runs it, from the
// problem read or from the arrays it was made from.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "core/threads.hpp"
#include "models/table.hpp"
#include "reading/arrays.hpp"
#include "reading/schema.hpp"
#include "report/classify.hpp"
#include "report/session.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"

namespace vorax::python {

namespace {

// The runs whose explanations are not made yet.
std::vector<std::weak_ptr<Run>> waiting;

// The host filled for the problem's run, as a run fills it, and the routines found in the
// library. `arrays`: the arrays the problem was read from, which then fill the host directly where
// the reader's copy of their values is released.
FilledHost filledHost(Problem& problem, const std::vector<ArrayValues>* arrays, Library& library,
                      std::vector<void*>& entries, bool guarded) {
  if (!library.loaded()) throw std::runtime_error("vorax: " + library.error());
  std::string error;
  if (!resolveRoutines(problem, library, entries, error)) {
    throw std::runtime_error("vorax: " + error);
  }
  forgetLayout();  // the host is filled anew
  const std::vector<std::string> released =
      arrays ? releaseArraySources(problem, *arrays) : std::vector<std::string>{};
  FilledHost host(problem, guarded ? refhost::Mode::Guarded : refhost::Mode::Plain);
  if (arrays) {
    fillFromArrays(
        [&host](const ArraySpec& a) {
          const PlacedArray* placed = host.find(a);
          return placed ? &placed->block : nullptr;
        },
        problem, *arrays, released);
  }
  problem.releaseGivenValues();  // the host holds them now
  return host;
}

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
  std::vector<void*> entries;
  run->host = std::make_unique<FilledHost>(filledHost(problem, arrays, library, entries, guarded));
  const FilledHost& host = *run->host;
  const Display display{exact ? 0 : digits, problem.host.marker};
  run->session.explainLater = true;
  runSession(problem, host, entries, display, run->session);
  run->placed = host.arrays();
  run->fill = hostFills();
  run->options = ReportOptions{"", library.path(), display, full, reportNotes(problem)};
  if (run->session.unexplained) {
    waiting.push_back(run);
  } else {
    run->host.reset();
  }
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
                               bool exact, bool full, const std::shared_ptr<Loaded>& loaded) {
  const std::vector<ArrayValues> values = arrayValues(arrays);
  // The problem read when it was made, while the arrays are as they were then: it was read from
  // them, and holds none of their values.
  if (loaded && loaded->result.ok && !loaded->taken && loaded->arrays == fingerprintOf(values)) {
    loaded->taken = true;
    return runProblem(std::move(loaded->result.problem), &values, libraryPath, routines, guarded,
                      digits, exact, full);
  }
  LoadResult read = parseValues(text, name, values);
  if (!read.ok) {
    std::string lines;
    for (const std::string& e : read.errorLines()) lines += (lines.empty() ? "" : "\n") + e;
    throw std::invalid_argument(lines);
  }
  return runProblem(std::move(read.problem), &values, libraryPath, routines, guarded, digits, exact,
                    full);
}

// The least a run from arrays does, timed: the host filled from the arrays, each routine run
// with its service calls, gate calls and prints kept as a run keeps them, and the category of
// every cell of the pair values it writes, nothing else (no report, no table, no copy for
// Python). Reading the problem and loading the library come before the clock starts. Returns
// the seconds taken and the cells counted by category code.
std::pair<double, std::vector<std::size_t>> floorOf(const std::string& text,
                                                    const std::string& name,
                                                    const std::vector<ArrayArgument>& arguments,
                                                    const std::string& libraryPath) {
  requireNoViews("vorax: _floor");
  const std::vector<ArrayValues> values = arrayValues(arguments);
  LoadResult read = parseValues(text, name, values);
  if (!read.ok) throw std::invalid_argument("vorax: the problem is not valid");
  Problem problem = std::move(read.problem);
  Library library(libraryPath.empty() ? defaultModuleLibrary() : libraryPath);
  std::vector<void*> entries;
  std::vector<std::size_t> counts(kCategoryCount, 0);
  const auto start = std::chrono::steady_clock::now();
  const FilledHost host = filledHost(problem, &values, library, entries, false);
  const Dims d = problem.dims();
  const auto n = static_cast<std::size_t>(d.n);
  std::vector<std::uint8_t> categories(n * n);
  for (std::size_t k = 0; k < problem.routines.size(); ++k) {
    const RoutineSpec& r = *problem.routines[k];
    const RoutineRun run = runRoutine(problem, host, r, entries[k]);
    const Classifier classifier(problem, host, run);
    for (const ArraySpec& a : r.arrays) {
      if (a.layout != Layout::Pair || !host.find(a)) continue;
      for (Index s = 1; s <= d.nset; ++s) {
        for (const int v : a.shownValues) {
          const Classifier::PairValue pv = classifier.pairValue(a, s, v);
          inParts(n, [&](std::size_t row) {
            const auto i = static_cast<Index>(row + 1);
            for (Index j = 1; j <= d.n; ++j) {
              categories[row * n + static_cast<std::size_t>(j - 1)] = static_cast<std::uint8_t>(
                  i == j && !a.diagonal ? Category::NotPart : classifier.pairCategory(pv, i, j));
            }
          });
          for (const std::uint8_t c : categories) ++counts[c];
        }
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, counts};
}

}  // namespace

void explainRun(Run& run) {
  if (run.host) explainLast(run.problem, *run.host, run.options.display, run.session);
  run.host.reset();
}

void explainWaiting() {
  for (const std::weak_ptr<Run>& w : waiting) {
    if (const std::shared_ptr<Run> run = w.lock()) explainRun(*run);
  }
  waiting.clear();
}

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
        "Runs the problem made from its text and the arrays as run does, the host taking the "
        "values from the arrays themselves: the problem `loaded` (parse with keep false) while "
        "the arrays are unchanged and no run has taken it, else read again from them (as parse "
        "does). Refused as run is, and with ValueError, its message the errors' lines, when they "
        "no longer make a problem.",
        py::arg("text"), py::arg("name"), py::arg("arrays"), py::arg("library") = "",
        py::arg("routines") = std::vector<std::string>{}, py::arg("guarded") = false,
        py::arg("digits") = 6, py::arg("exact") = false, py::arg("full") = false,
        py::arg("loaded") = std::shared_ptr<Loaded>{});
  m.def("_floor", &floorOf,
        "The least a run from arrays does (the host filled from them, the routines run with "
        "their calls kept, the categories of the pair values they write), timed from the host's "
        "filling on: (seconds, cells by category code). For the benches.",
        py::arg("text"), py::arg("name"), py::arg("arrays"), py::arg("library") = "");
  m.def("default_library", &defaultModuleLibrary,
        "The libvorax.so a run loads when none is named: the one built beside this module in "
        "its build tree, else the one installed under the same prefix, else the loader's "
        "libvorax.so.1.");
}

}  // namespace vorax::python
