// What the files of vorax._vorax share: the problem read and the run, the arrays handed over
// with a problem, the library a run loads, the reference host's views a run must respect, and
// the function each file binds its part of the module with.
//
// The reference host's areas are process-wide, so is what is bound here: one problem at a time,
// always with the interpreter's lock held.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/problem.hpp"
#include "reading/load.hpp"
#include "report/report.hpp"
#include "report/session.hpp"

namespace py = pybind11;

namespace vorax::python {

using namespace vorax::cli;

// ---- The parts of the module, each bound by its own file ------------------------------------

void bindProblem(py::module_& m);  // bind_problem.cpp: Loaded, load, parse, check_text, ...
void bindReport(py::module_& m);   // bind_report.cpp: Run, what a run gives back
void bindRun(py::module_& m);      // bind_run.cpp: run, run_arrays, default_library
void bindHost(py::module_& m);     // bind_host.cpp: the submodule vorax.host

// ---- Problems (bind_problem.cpp) ------------------------------------------------------------

// A problem read, with its errors and notes.
struct Loaded {
  LoadResult result;
  std::string path;       // the file read, or "" for text
  bool consumed = false;  // run: the host took the given values
  // Made from arrays (parse with keep false): the values they give are released, the arrays
  // holding them, and `arrays` is their fingerprint; `taken` once a run has taken the problem.
  std::uint64_t arrays = 0;
  bool taken = false;
};

// One array handed over: (section, list, field, data set, values, given).
using ArrayArgument =
    std::tuple<std::string, std::string, std::string, Index,
               py::array_t<double, py::array::c_style | py::array::forcecast>,
               py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>>;

// The arrays handed over, as the reader takes them; they point into the numpy arrays, which
// outlive them.
std::vector<ArrayValues> arrayValues(const std::vector<ArrayArgument>& arrays);

// A fingerprint of the arrays handed over: their names, shapes, values' bits and masks.
std::uint64_t fingerprintOf(const std::vector<ArrayValues>& values);

// The problem read from its text and the arrays handed over with it, its errors and notes
// placed by their pointers alone.
LoadResult parseValues(const std::string& text, const std::string& name,
                       const std::vector<ArrayValues>& values);

// ---- Runs (bind_run.cpp) --------------------------------------------------------------------

// A problem run: the problem as it ran, the routines' reports and how they are written.
struct Run {
  Problem problem;
  Session session;
  ReportOptions options;
  // The host's arrays after set-up, valid while the host is not filled again (hostFills()).
  std::vector<PlacedArray> placed;
  std::uint64_t fill = 0;
  // The host as the run left it, while the explanations of the last routine's warnings are not
  // made (they read it): they are made when first asked for, or before the host may change.
  std::unique_ptr<FilledHost> host;
};

// Makes the explanations of the run's warnings, if not made yet (the outputs and the events show
// them).
void explainRun(Run& run);
// Makes the explanations of every run that has not made them yet: before the host changes (it is
// filled again or reset, a routine is called on it, a view that can write it is made).
void explainWaiting();

// ---- The module itself (module.cpp) ---------------------------------------------------------

// The libvorax.so a run loads when none is named: the one built beside this module in its build
// tree, else the one installed under the same prefix, else the loader's libvorax.so.1.
std::string defaultModuleLibrary();

// ---- The reference host (bind_host.cpp) -----------------------------------------------------

// Refuses (RuntimeError, saying `what`) while a numpy view of a placed array is alive: the host
// releases its arrays when it is filled again.
void requireNoViews(const std::string& what);
// Forgets what the lower level has laid out: the host is filled anew.
void forgetLayout();
// How many times the host has been filled anew (forgetLayout).
std::uint64_t hostFills();

}  // namespace vorax::python
