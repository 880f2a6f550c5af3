// vorax._vorax: the command line's reading, running and reports, bound for Python.
//
// A thin layer: every rule lives in the command line's libraries (vorax_cli_reading,
// vorax_cli_run, vorax_cli_report, vorax_cli_output and those below them) and the reference host;
// these files only turn their results into Python objects and numpy arrays. The Python package
// vorax (vorax/__init__.py) builds the tables.
//
// One module bound from several files, each binding its part (bindings.hpp): the problems
// (bind_problem.cpp), what a run gives back (bind_report.cpp), running (bind_run.cpp) and the
// reference host itself (bind_host.cpp). This file holds the module's own place: where it lies,
// the library it loads when none is named, and the host's names made visible to that library.
#include <dlfcn.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "bindings.hpp"
#include "vorax/refhost.hpp"

#ifndef VORAX_PY_BUILD_LIBRARY
#define VORAX_PY_BUILD_LIBRARY ""
#endif
#ifndef VORAX_PY_BUILD_MODULE
#define VORAX_PY_BUILD_MODULE ""
#endif
#ifndef VORAX_PY_LIBDIR_FROM_MODULE
#define VORAX_PY_LIBDIR_FROM_MODULE "../../.."
#endif

namespace vorax::python {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

}  // namespace vorax::python

PYBIND11_MODULE(_vorax, m) {
  using namespace vorax::python;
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

  // The classes before the functions that take or return them, so that the functions'
  // signatures name them.
  bindProblem(m);
  bindReport(m);
  bindRun(m);
  bindHost(m);
}
