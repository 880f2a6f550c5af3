// vorax._vorax, the lower level: the submodule vorax.host, the reference host itself for host
// developers: its areas and placed arrays as numpy views, a routine called by name on what was
// laid out, and the logs of what the routines asked of the host.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "models/table.hpp"
#include "reading/schema.hpp"
#include "run/loader.hpp"
#include "vorax/refhost.hpp"

namespace vorax::python {

// A count handed to the host (components, data sets, groups, cells): any Python integer, kept as
// Python holds it, so that one beyond 64 bits is refused by its name and not by pybind11's
// "incompatible function arguments".
struct HostCount {
  // Holds a reference to the Python integer itself. The range is judged later, in countOf, because
  // only there is the argument's name at hand for the message.
  py::int_ value;
};

}  // namespace vorax::python

namespace pybind11::detail {

// Lets the bound functions below take a HostCount directly. The specialization has to stand before
// the first binding that uses the type, otherwise pybind11's generic class caster would be chosen
// for it.
template <>
struct type_caster<vorax::python::HostCount> {
  // The macro declares the member `value`, a HostCount, so `value.value` in load is the Python
  // integer inside it. "int" is the type name shown in the generated signatures.
  PYBIND11_TYPE_CASTER(vorax::python::HostCount, const_name("int"));

  // What Python takes as an index (an int, numpy's integers), not a real.
  bool load(handle src, bool) {
    // The float test comes on top of the index test so that a subclass of float is refused even if
    // it defines __index__. The unnamed bool is pybind11's convert flag; it is ignored, so the
    // same objects are accepted on both overload passes.
    if (!src || PyFloat_Check(src.ptr()) || !PyIndex_Check(src.ptr())) return false;
    PyObject* i = PyNumber_Index(src.ptr());
    // An object can offer __index__ and still raise from it. The Python error is cleared because
    // load reports failure by returning false, and pybind11 then raises its own TypeError with no
    // stale exception pending.
    if (!i) {
      PyErr_Clear();
      return false;
    }
    // PyNumber_Index returns a new reference, so it is stolen here; borrowing it would leak one
    // reference per call.
    value.value = reinterpret_steal<int_>(i);
    return true;
  }
  // A caster has to hand out a new reference, hence inc_ref; the HostCount keeps its own.
  static handle cast(const vorax::python::HostCount& c, return_value_policy, handle) {
    return c.value.inc_ref();
  }
};

}  // namespace pybind11::detail

namespace vorax::python {

namespace {

// The count as the host holds it, a 64-bit integer from 0: ValueError, naming it, for one that
// cannot be a count.
Index countOf(const HostCount& c, const char* name) {
  // For an integer outside long long, Python sets overflow to 1 or -1 and returns -1 without
  // raising. So 2^63 is refused through overflow, -5 through v < 0, and 0 passes.
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(c.value.ptr(), &overflow);
  if (overflow == 0 && v >= 0) return static_cast<Index>(v);
  // The number is printed from the Python object, not from v, so that a value beyond 64 bits
  // appears with all its digits. pybind11 turns std::invalid_argument into ValueError.
  throw std::invalid_argument("vorax: " + std::string(name) + " = " +
                              std::string(py::str(py::handle(c.value))) +
                              " is no count: counts are 0 to 2^63 - 1");
}

// MemoryError, saying `what`: an array that cannot exist.
[[noreturn]] void noSuchArray(const std::string& what) {
  // The error must be set before the throw: error_already_set picks up the pending Python
  // exception when it is constructed.
  PyErr_SetString(PyExc_MemoryError, what.c_str());
  throw py::error_already_set();
}

// ---- Numpy views of the host ---------------------------------------------------------------

// Views of placed arrays alive; the host releases its arrays when it is reset, so it is not
// reset while any is alive.
std::size_t liveViews = 0;

// What the lower level has laid out since the host was last reset: the cells placed at each
// HOST_PLOC slot and the components whose identifiers and formulas the host holds. A routine
// called by name reads its arrays for the counts the host holds; called on less, it would read
// outside them, so it is refused first.
std::map<Index, std::size_t> placedCells;
// Written by set_components and zeroed by forgetLayout. It is kept apart from HOST_NCOMP cell 1
// because that cell can be changed alone, through set_component_count or the writeable area view;
// requireLayout compares the two.
Index componentsHeld = 0;

}  // namespace

// Throws before anything is touched when called first, as reset does. A slice of a view counts as
// well, since it keeps the view's owner alive.
void requireNoViews(const std::string& what) {
  if (liveViews == 0) return;
  throw std::runtime_error(
      what + ": " + std::to_string(liveViews) +
      " numpy view(s) of the reference host's placed arrays are still alive; the host releases "
      "its arrays when it is filled again, so delete the views first (del view)");
}

namespace {
// Goes up by one at each forgetLayout and is never set back. A number taken earlier from hostFills
// that differs from the present one therefore says that the layout has been forgotten in between.
std::uint64_t fills = 0;
}  // namespace

std::uint64_t hostFills() { return fills; }

// Drops only the record kept here; the host's own arrays are released by refhost::reset, which the
// caller runs. Afterwards requireLayout refuses a routine for any component count above 0 until
// set_components runs again, and for each array it needs until that is placed. The loaded library
// is kept.
void forgetLayout() {
  explainWaiting();
  ++fills;
  placedCells.clear();
  componentsHeld = 0;
}

namespace {

// Wraps the host's memory without copying it. `real` chooses only how numpy reads the 8-byte
// cells, as float64 or as int64; the bits are the same.
py::array viewOf(const refhost::Block& b, bool real) {
  explainWaiting();  // a view can write what a report still reads
  ++liveViews;
  // The capsule is the base object of the array, so its destructor runs once the last numpy array
  // built on this view is gone. It only counts the view out: the memory belongs to the host and is
  // not freed here.
  py::capsule owner(b.data(), [](void*) { --liveViews; });
  const auto cells = static_cast<py::ssize_t>(b.size());
  if (real) return py::array_t<double>({cells}, {8}, reinterpret_cast<double*>(b.data()), owner);
  return py::array_t<std::int64_t>({cells}, {8}, b.data(), owner);
}

// A fixed area: static for the life of the process, so a view needs no owner.
template <typename T>
py::array areaView(T* first, std::size_t count, bool writeable = true) {
  // pybind11 copies the data when an array is given no base object; this capsule, whose destructor
  // does nothing, is what makes it a view. Such views are not counted in liveViews, so they do not
  // hold up a reset.
  py::capsule none(first, [](void*) {});
  py::array a = py::array_t<T>({static_cast<py::ssize_t>(count)},
                               {static_cast<py::ssize_t>(sizeof(T))}, first, none);
  if (!writeable) a.attr("setflags")(py::arg("write") = false);
  return a;
}

// ---- The lower level: the reference host itself ---------------------------------------------

struct LayoutEntry {
  // The members are filled by position from the rows of vorax_layouts.inc, so their order here has
  // to match the order of the values in those rows.
  const char* name;
  std::int64_t slot, cells, shape;
};
const LayoutEntry kLayouts[] = {
#include "vorax_layouts.inc"
};

// The returned reference points into the static table and stays valid. The comparison is exact,
// upper and lower case included.
const LayoutEntry& layoutNamed(const std::string& name) {
  std::string key = name;
  // rfind with position 0 looks only at the start of the string, so this is a prefix test; 6 is
  // the length of "VORAX_". "VORAX_CLOC_FORMULAS" and "CLOC_FORMULAS" thus find the same entry.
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
  // A shape code outside the five above still gets a name, so layouts() can list an entry that has
  // one.
  return "other";
}

// The library the lower level calls into, loaded once.
std::unique_ptr<Library> hostLibrary;

// The header's entry for an array of the routine table: the same slot among the routine's own.
const LayoutEntry& layoutOf(const RoutineSpec& r, const ArraySpec& a) {
  // The slot alone does not settle the entry: it must also belong to the routine, its name being
  // the routine's code followed by an underscore. A code "AB" accepts "AB_T" but not "ABC_T". The
  // length is compared first, so that the character after the code exists when it is read.
  for (const LayoutEntry& e : kLayouts) {
    const std::string_view name = e.name;
    if (e.slot == a.slot && name.size() > r.code.size() &&
        name.substr(0, r.code.size()) == r.code && name[r.code.size()] == '_') {
      return e;
    }
  }
  // A logic_error, not an invalid_argument: the routine table and the layout table disagree, which
  // no argument of the caller can cause or cure.
  throw std::logic_error("vorax: " + std::string(r.name) +
                         ": vorax_layout.h has no array at slot " + std::to_string(a.slot));
}

// Works from the counts the host holds now, since the routine will read those same cells, and
// compares the cells each array needs with those recorded in placedCells. It throws at the first
// mismatch and changes nothing.
void requireLayout(const RoutineSpec& r, Index nset) {
  const Index n = HOST_NCOMP[0];
  // The constants number cells from 1 and the C arrays start at 0, hence the -1: cell 13 is index
  // 12.
  const Index groups = HOST_NCOMP[VORAX_NCOMP_GROUPS_CELL - 1];
  const std::string name(r.name);
  // Reachable from Python, because both set_group_count and the HOST_NCOMP view can store a
  // negative number. The check comes first so that the sizes below are computed from counts of 0
  // or more.
  if (n < 0 || groups < 0) {
    throw std::invalid_argument("vorax: " + name + ": HOST_NCOMP holds a negative count");
  }
  // Fewer components than were given are accepted, and the routine then works on the first n. More
  // would make it read identifiers and formulas past the arrays set_components laid out.
  if (n > componentsHeld) {
    throw std::invalid_argument("vorax: " + name + ": HOST_NCOMP holds " + std::to_string(n) +
                                " components and the host the identifiers of " +
                                std::to_string(componentsHeld) + " (set_components)");
  }
  for (const ArraySpec& a : r.arrays) {
    if (a.slot <= 0) continue;  // the tau array, passed by reference
    const LayoutEntry& e = layoutOf(r, a);
    // -1: more cells than 64 bits count, so larger than any array placed.
    const std::int64_t needed = vorax_array_cells(e.shape, e.cells, n, groups, nset);
    if (needed == 0) continue;  // a count is 0: the routine reads none of it
    const auto placed = placedCells.find(a.slot);
    // The order of the tests matters: a negative size is caught before it is cast to unsigned, and
    // a missing slot before `placed` is dereferenced. Too many cells are fine: with 72 placed, a
    // need of 72 passes and one of 73 is refused.
    if (needed < 0 || placed == placedCells.end() ||
        placed->second < static_cast<std::size_t>(needed)) {
      throw std::invalid_argument(
          "vorax: " + name + " reads HOST_PLOC slot " + std::to_string(a.slot) + " (" +
          std::string(a.title) + "): " +
          (needed < 0 ? std::string("more cells than 64 bits count")
                      : std::to_string(needed) + " cells") +
          " for " + std::to_string(n) + " components and " + std::to_string(nset) + " data sets, " +
          (placed == placedCells.end() ? std::string("and none is placed")
                                       : "and " + std::to_string(placed->second) + " are placed") +
          " (place it first)");
    }
  }
}

// The checks run from the cheapest to the most specific: the count, the name, the library, the
// placed arrays and, for the tau routine, the array handed over. The routine is entered only after
// they have passed, so a refusal leaves the arrays as they were.
void callRoutine(const std::string& name, const HostCount& sets, py::object tau,
                 const std::string& libraryPath) {
  explainWaiting();  // the routine may change what a report still reads
  const Index nset = countOf(sets, "nset");
  const RoutineSpec* routine = findRoutine(name);
  if (!routine) {
    throw std::invalid_argument("vorax: " + name + ": no such routine; the routines are " +
                                knownRoutines());
  }
  const std::string path = libraryPath.empty() ? defaultModuleLibrary() : libraryPath;
  // The library stays loaded between calls and is changed only when another path is asked for.
  if (!hostLibrary || hostLibrary->path() != path) {
    // The old library is let go before the new one is loaded, and the new one is stored only once
    // it has loaded. After a failure hostLibrary is empty, so the next call loads afresh, even for
    // the path used before.
    hostLibrary.reset();
    auto l = std::make_unique<Library>(path);
    if (!l->loaded()) throw std::runtime_error("vorax: " + l->error());
    hostLibrary = std::move(l);
  }
  // Looked up again at each call, since the address is good only while this library stays loaded.
  // The table's own name is used, not the caller's, which may lack the prefix.
  void* entry = hostLibrary->routine(routine->name);
  if (!entry) throw std::runtime_error("vorax: " + hostLibrary->error());
  // The tau routine is not passed a number of data sets, so its arrays are checked for one,
  // whatever `nset` the caller gave.
  requireLayout(*routine, routine->call == Call::Tau ? 1 : nset);
  if (routine->call == Call::Tau) {
    // The routine writes into the array itself: a float64 array in one piece, not a copy.
    const auto* t = tau.is_none() ? nullptr : py::isinstance<py::array>(tau) ? &tau : nullptr;
    // Only an object that is already a numpy array is taken. A list would have to be copied into a
    // new array, and the results would land in that copy. The empty array is a placeholder: the !t
    // test below refuses before it is looked at.
    py::array a = t ? tau.cast<py::array>() : py::array();
    if (!t || !a.dtype().is(py::dtype::of<double>()) || !(a.flags() & py::array::c_style) ||
        !a.writeable()) {
      throw std::invalid_argument("vorax: " + name +
                                  " takes the tau array: a writeable, contiguous float64 numpy "
                                  "array (host.allocate gives one)");
    }
    // A local copy, because the routine takes the count by address. requireLayout has already made
    // sure that it lies between 0 and componentsHeld.
    const std::int64_t n = HOST_NCOMP[0];
    const std::int64_t cells =
        vorax_array_cells(VORAX_AGTAUIJ_TAU_SHAPE, VORAX_AGTAUIJ_TAU_CELLS, n, 0, 1);
    // The total number of elements is compared, whatever the dimensions: for n = 3 the need is 8 *
    // 9 = 72, which a flat array of 72 or one of shape (3, 3, 8) meets. A negative size, too large
    // for 64 bits, is refused as well.
    if (cells < 0 || a.size() < cells) {
      throw std::invalid_argument("vorax: the tau array holds fewer than 8 n^2 values");
    }
    // The entry is an untyped address, so the cast must agree with routine->call: one kind takes
    // the component count and the array, the other only the number of data sets. The GIL is held
    // during the call, which keeps other Python threads away from the process-wide areas.
    reinterpret_cast<TauRoutine>(entry)(&n, static_cast<double*>(a.mutable_data()));
  } else {
    reinterpret_cast<NsetRoutine>(entry)(&nset);
  }
}

}  // namespace

// The functions registered here share the state above: place, place_slot and set_components record
// what they lay out, call checks against that record, and reset clears it. pybind11 turns
// std::invalid_argument into ValueError and std::runtime_error into RuntimeError.
void bindHost(py::module_& m) {
  // ---- vorax.host: the reference host for host developers ----
  py::module_ h = m.def_submodule(
      "host",
      "The reference host's areas, arrays and logs, for trying a host layout before it is "
      "written.\n\n"
      "The areas are process-wide: one problem at a time. Arrays are counted in 8-byte cells, and "
      "slots, cells and elements are numbered from 1, as the routines number them (cell k of a "
      "numpy view is at index k - 1).");
  h.def(
      "reset",
      [](bool guarded) {
        // Comes first so that a refused reset changes nothing.
        requireNoViews("vorax.host.reset");
        // forgetLayout below does this too, but only after the areas have been cleared, which is
        // too late for a report that still reads them.
        explainWaiting();
        refhost::reset(guarded ? refhost::Mode::Guarded : refhost::Mode::Plain);
        forgetLayout();
      },
      "Clears every area to zero (HOST_MSGBUF to blanks, the quote character to '\"'), releases "
      "every placed array and forgets the logs and the scripted gate answers and switches.\n\n"
      "With guarded, each array placed afterwards lies between two inaccessible pages, so that a "
      "routine reading or writing one cell past its end crashes instead of passing. Refused "
      "(RuntimeError) while a numpy view of a placed array is alive: delete the views first.",
      py::arg("guarded") = false);
  h.def(
      "layouts",
      []() {
        py::dict out;
        for (const LayoutEntry& e : kLayouts) {
          out[py::str(e.name)] = py::make_tuple(e.slot, e.cells, shapeName(e.shape));
        }
        return out;
      },
      "Every array of vorax_layout.h, by its name without the VORAX_ prefix: {name: (slot, "
      "cells per entry, shape)}.\n\n"
      "The slot is the array's HOST_PLOC slot, from 1 (HOST_CLOC's for CLOC_FORMULAS and "
      "CLOC_IDENTIFIERS, which set_components lays out); cells per entry are 8-byte cells; the "
      "shape is what an entry is: \"component\", \"component once\", \"ordered pair\", "
      "\"group\" or \"component group\".");
  h.def(
      "place",
      [](const std::string& name, const HostCount& components, const HostCount& sets,
         const HostCount& groupCount, bool real) {
        // The name and the three counts are all checked before the host is touched, so a refusal
        // leaves the slot and its record unchanged.
        const LayoutEntry& e = layoutNamed(name);
        const Index n = countOf(components, "n");
        const Index nset = countOf(sets, "nset");
        const Index groups = countOf(groupCount, "groups");
        const std::int64_t cells = vorax_array_cells(e.shape, e.cells, n, groups, nset);
        // vorax_array_cells gives a negative number when the product does not fit 64 bits. It has
        // to be caught before the cast to std::size_t below, which would turn it into a huge size.
        if (cells < 0) {
          noSuchArray("vorax: an array of layout " + std::string(e.name) +
                      " for n = " + std::to_string(n) + ", nset = " + std::to_string(nset) +
                      " and groups = " + std::to_string(groups) +
                      " has more cells than 64 bits count");
        }
        explainWaiting();  // the array placed may take the place of one a report still reads
        const refhost::Block b = refhost::place(e.slot, static_cast<std::size_t>(cells));
        // Replaces the earlier record of the slot. If 72 cells were placed here before and 32 are
        // placed now, requireLayout counts 32.
        placedCells[e.slot] = b.size();
        return viewOf(b, real);
      },
      "Places a zeroed array of the layout `name` (as layouts() names it, with or without the "
      "VORAX_ prefix) at its HOST_PLOC slot, sized for n components, nset data sets and groups "
      "functional groups.\n\n"
      "Returns a one-dimensional numpy view of its cells: float64, or int64 with real=False; "
      "element k of the routines is at index k - 1 (pair_element and component_element say "
      "where a value lies). The view is valid until the host is reset or a problem runs, which "
      "both refuse while it is alive. Refused, with nothing placed: ValueError for a name that is "
      "no layout or a count that is negative or beyond 64 bits; MemoryError for an array too "
      "large to exist (more cells than 64 bits count, or than the process may map).",
      py::arg("name"), py::arg("n"), py::arg("nset") = 1, py::arg("groups") = 0,
      py::arg("real") = true);
  h.def(
      "place_slot",
      [](Index slot, const HostCount& count, bool real) {
        // The bounds come before the cast and the placing, as the slot is used as a number from 1
        // and as the key of placedCells.
        if (slot < 1 || slot > VORAX_PLOC_SLOTS) {
          throw std::invalid_argument("vorax: HOST_PLOC slots are 1 to " +
                                      std::to_string(VORAX_PLOC_SLOTS));
        }
        const Index cells = countOf(count, "cells");
        explainWaiting();
        const refhost::Block b = refhost::place(slot, static_cast<std::size_t>(cells));
        // Recorded just as place does, so a routine can be called on slots sized by hand; only the
        // number of cells is compared, not the layout they were meant for.
        placedCells[slot] = b.size();
        return viewOf(b, real);
      },
      "Places a zeroed array of `cells` 8-byte cells at HOST_PLOC slot `slot` (1 to 1567), "
      "whatever layout the slot has.\n\n"
      "Returns a numpy view of its cells, as place() does (float64, or int64 with real=False). "
      "Refused, with nothing placed: ValueError for a slot outside 1 to 1567 or a count of cells "
      "that is negative or beyond 64 bits; MemoryError for an array too large to exist.",
      py::arg("slot"), py::arg("cells"), py::arg("real") = true);
  h.def(
      "allocate",
      [](const HostCount& cells) {
        // Nothing is recorded in placedCells, since no slot points to this array; callRoutine
        // checks it by its own size when it is passed as tau. It still counts as a live view and
        // so holds up a reset.
        return viewOf(refhost::allocate(static_cast<std::size_t>(countOf(cells, "cells"))), true);
      },
      "An array of `cells` zeroed 8-byte cells at no slot, for an array passed by reference "
      "(the tau array of VORAX_AGTAUIJ, 8 n^2 cells).\n\n"
      "Returns a float64 numpy view of it, valid as a view of a placed array is (see place). "
      "Refused as place_slot refuses a count of cells.",
      py::arg("cells"));
  h.def(
      "set_components",
      [](const std::vector<std::pair<std::string, std::string>>& components) {
        std::vector<refhost::Component> cs;
        // The whole list is checked and copied before the host is given any of it, so one entry
        // that is too long leaves the earlier components in place.
        for (const auto& [id, formula] : components) {
          // The lengths are bytes of the UTF-8 text, so a letter outside ASCII takes two or more
          // of the 8 or 12.
          if (id.size() > 8 || formula.size() > 12) {
            throw std::invalid_argument("vorax: identifiers hold up to 8 characters, formulas 12");
          }
          cs.push_back({id, formula});
        }
        refhost::setComponents(cs);
        // Set only once the host has taken the components; if that throws, the earlier count stays
        // in force.
        componentsHeld = static_cast<Index>(cs.size());
      },
      "The components: a list of (identifier, formula) pairs, in the routines' order.\n\n"
      "Lays the identifiers (8 characters, 2 cells each) and the formulas (12 characters, 3 "
      "cells each), blank-filled, into arrays at HOST_CLOC slots 2 and 1, and sets the component "
      "count (HOST_NCOMP cell 1) to their number. Refused (ValueError): an identifier longer "
      "than 8 characters or a formula longer than 12.",
      py::arg("components"));
  // componentsHeld is not touched. After set_components with three components, a count of 2 is
  // accepted by call() and a count of 4 is refused.
  h.def("set_component_count", &refhost::setComponentCount,
        "Sets the component count n, HOST_NCOMP cell 1, alone (set_components sets it too).\n\n"
        "call() refuses to run a routine while the count is negative or above the number of "
        "components set_components gave.");
  // No list of groups stands behind this count. Raising it makes requireLayout ask for larger
  // group arrays, so those placed for fewer groups may then be refused.
  h.def("set_group_count", &refhost::setGroupCount,
        "Sets the count of functional groups NG, HOST_NCOMP cell 13, that the group routines "
        "lay their arrays out for.\n\n"
        "call() refuses to run a routine while the count is negative.");
  h.def("set_marker", &refhost::setMarker,
        "Sets the missing-value marker, HOST_RCON cell 1 (a real; the problem file's default is "
        "1e35).");
  h.def("set_tolerance", &refhost::setTolerance,
        "Sets the symmetry tolerance, HOST_RCON cell 2 (a real; the problem file's default is "
        "1e-6).");
  h.def(
      "set_control",
      [](Index cell, std::int64_t v) {
        // The upper bound is the same constant that sizes the HOST_ICON view in area(), so both
        // reach the same cells.
        if (cell < 1 || cell > VORAX_ICON_SUPPRESSION_CELL)
          throw std::invalid_argument("vorax: HOST_ICON cell out of range");
        refhost::setControl(cell, v);
      },
      "Sets a HOST_ICON cell (the first argument, 1 to 30) to an integer (the second): cell 8 is "
      "the host setting passed to the gate, cell 11 the diagnostic level, cell 30 the "
      "suppression switch (100 suppresses the pre-tested warnings).\n\n"
      "Refused (ValueError): a cell outside 1 to 30.");
  h.def(
      "set_message_control",
      [](Index cell, std::int64_t v) {
        if (cell < 1 || cell > VORAX_MSGCTL_GATE_CELL)
          throw std::invalid_argument("vorax: HOST_MSGCTL cell out of range");
        refhost::setMessageControl(cell, v);
      },
      "Sets a HOST_MSGCTL cell (the first argument, 1 to 20) to an integer (the second): cell 20 "
      "is passed to the gate by VORAX_GM03I's large-value checks; the first byte of cell 16 is "
      "the quote character (set_quote).\n\n"
      "Refused (ValueError): a cell outside 1 to 20.");
  h.def(
      "set_quote",
      [](const std::string& q) {
        // The length is in bytes, so a quote character outside ASCII, which takes several bytes in
        // UTF-8, is refused.
        if (q.size() != 1) throw std::invalid_argument("vorax: the quote is one character");
        refhost::setQuote(q[0]);
      },
      "Sets the quote character (a string of one character) the warnings put around "
      "identifiers, the first byte of HOST_MSGCTL cell 16 ('\"' after reset).\n\n"
      "Refused (ValueError): a string that is not one byte long.");
  h.def("set_trace_unit", &refhost::setTraceUnit,
        "Sets the unit VORAX_AGTAUIJ writes its trace lines to (HOST_UNITWRITE): the 32-bit "
        "integer at byte 64 of HOST_PRIV (0 after reset; the problem file's default is 6).");
  h.def("set_gate_answers", &refhost::setGateAnswers,
        "Scripts the gate, HOST_MSGCHECK: it answers the integers `answers` in call order, then "
        "`thereafter` to every later call (after reset: 1 to every call).\n\n"
        "A routine prints a warning when the answer is not 0 (VORAX_GM23I when it is greater "
        "than 0); its results never depend on the answer.",
        py::arg("answers"), py::arg("thereafter") = 1);
  h.def("set_parfetch_switches", &refhost::setParFetchSwitches,
        "Scripts HOST_PARFETCH: it sets cell 3 of its result block, the alternative-factor "
        "switch VORAX_GM02 reads for each data set, to the integers `switches` in call order, "
        "then to `thereafter`.",
        py::arg("switches"), py::arg("thereafter") = 0);
  h.def(
      "area",
      [](const std::string& name) -> py::array {
        // The slots are read only: they point where place() put the arrays, which is what a
        // routine called by name is checked against.
        if (name == "HOST_PLOC") return areaView(HOST_PLOC, VORAX_PLOC_SLOTS, false);
        if (name == "HOST_CLOC") return areaView(HOST_CLOC, VORAX_CLOC_SLOTS, false);
        if (name == "HOST_NCOMP") return areaView(HOST_NCOMP, VORAX_NCOMP_GROUPS_CELL);
        if (name == "HOST_RCON") return areaView(HOST_RCON, VORAX_RCON_TOLERANCE_CELL);
        if (name == "HOST_ICON") return areaView(HOST_ICON, VORAX_ICON_SUPPRESSION_CELL);
        if (name == "HOST_MSGCTL") return areaView(HOST_MSGCTL, VORAX_MSGCTL_GATE_CELL);
        if (name == "HOST_PRIV") {
          // The trace unit starts at byte 64 and a cell has 8 bytes, so it lies in cell 64 / 8 + 1
          // = 9. The view therefore ends with the cell that holds it, at index 8.
          return areaView(HOST_PRIV, VORAX_PRIV_TRACE_UNIT_BYTE / VORAX_CELL_BYTES + 1);
        }
        if (name == "HOST_MSGBUF") {
          // The characters are viewed as unsigned bytes, so numpy shows their codes and a write
          // goes straight into the buffer; 10 records of 80 make 800 elements, and record r starts
          // at index 80 (r - 1).
          return areaView(reinterpret_cast<std::uint8_t*>(HOST_MSGBUF),
                          VORAX_MSGBUF_RECORDS * VORAX_MSGBUF_RECORD_LENGTH);
        }
        throw std::invalid_argument(
            "vorax: no host area " + name +
            "; the areas are HOST_PLOC, HOST_CLOC, HOST_NCOMP, HOST_RCON, HOST_ICON, HOST_MSGCTL, "
            "HOST_PRIV and HOST_MSGBUF");
      },
      "A numpy view of a host area, by its name, up to the last cell a routine uses; cell k is at "
      "index k - 1.\n\n"
      "HOST_PLOC (1567 slots) and HOST_CLOC (2 slots): int64, read only, since the slots follow "
      "place() and set_components; HOST_NCOMP (13 cells), HOST_ICON (30), HOST_MSGCTL (20) and "
      "HOST_PRIV (9): int64; HOST_RCON (2): float64; HOST_MSGBUF: its 10 records of 80 "
      "characters as 800 bytes (uint8). The areas are static, so the views stay valid. Refused "
      "(ValueError): a name that is none of these.");
  h.def("call", &callRoutine,
        "Calls the exported routine `routine` (with or without the VORAX_ prefix) of libvorax.so "
        "on what the host holds: with nset data sets, or, for VORAX_AGTAUIJ, with the component "
        "count and the tau array `tau` (a writeable, contiguous float64 numpy array of at least "
        "8 n^2 values, which the routine writes into).\n\n"
        "`library` names another libvorax.so (default: default_library()). Refused (ValueError) "
        "before the call: a name that is no routine; nset negative or beyond 64 bits; HOST_NCOMP "
        "holding a negative count, or more components than set_components gave; an array the "
        "routine reads not placed, or placed with fewer cells than the counts the host holds and "
        "nset ask for, however large those are; a tau array that is not as said. RuntimeError: a "
        "library that cannot be loaded or lacks the routine.",
        py::arg("routine"), py::arg("nset") = 1, py::arg("tau") = py::none(),
        py::arg("library") = "");
  // With V = 8 and n = 3, value 1 of pair (2, 3) is element 1 + 8 (1 + 3 * 2) = 57, at index 56 of
  // the view. In data set 2 it lies 8 * 9 = 72 further on, at element 129.
  h.def("pair_element", &refhost::pairElement,
        "Where value v (from 1) of the V-value pair vector of ordered pair (i, j) of data set s "
        "lies among n components: the element, from 1, v + V ((i - 1) + n (j - 1) + n^2 (s - "
        "1)). Nothing is checked.",
        py::arg("V"), py::arg("n"), py::arg("v"), py::arg("i"), py::arg("j"), py::arg("s") = 1);
  // With r = 4 and n = 3, value 2 of component 2 in data set 2 is element 2 + 4 (3 + 1) = 18, at
  // index 17 of the view.
  h.def("component_element", &refhost::componentElement,
        "Where value c (from 1) of the r-value record of component i of data set s lies among "
        "n components: the element, from 1, c + r ((s - 1) n + i - 1). Nothing is checked.",
        py::arg("r"), py::arg("n"), py::arg("c"), py::arg("i"), py::arg("s") = 1);
  h.def(
      "service_calls",
      []() {
        // Joins the separate logs into one order. A gate call, a print and another gate call carry
        // the places 0, 0 and 1, each counted within its own service.
        py::list out;
        for (const auto& c : refhost::serviceCalls())
          out.append(py::make_tuple(c.service, c.index));
        return out;
      },
      "The host services the routines called since the logs were last cleared, in call order: "
      "a list of (service, k), k the call's place, from 0, in that service's own log "
      "(gate_calls() for HOST_MSGCHECK, prints() for HOST_MSGPRINT, unit_lines() for "
      "HOST_UNITWRITE).");
  h.def(
      "gate_calls",
      []() {
        // The dicts are built anew at each call, so a list fetched earlier neither grows with
        // later calls nor empties when the logs are cleared.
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
      },
      "The calls of the gate, HOST_MSGCHECK, in order: one dict each with the 16-character "
      "name received, the message class and number, the level and setting passed, the "
      "further values p6, p7 and p8, and the answer given.");
  h.def(
      "prints",
      []() {
        py::list out;
        for (const auto& p : refhost::prints()) out.append(p.issued);
        return out;
      },
      "The calls of the printer, HOST_MSGPRINT, in order: for each, the list of records it "
      "printed, 80 characters each.");
  h.def(
      "unit_lines",
      []() {
        py::list out;
        for (const auto& l : refhost::unitLines()) out.append(py::make_tuple(l.unit, l.text));
        return out;
      },
      "The lines written with HOST_UNITWRITE (VORAX_AGTAUIJ's trace), in order: a list of "
      "(unit, text).");
  h.def(
      "message_buffer",
      []() {
        // A copy taken at the time of the call, unlike area("HOST_MSGBUF"), which goes on showing
        // what the routines write.
        const auto records = refhost::messageBuffer();
        return std::vector<std::string>(records.begin(), records.end());
      },
      "The message buffer HOST_MSGBUF as it is now: its 10 records of 80 characters.");
  // placedCells and componentsHeld stay as they are, so a routine can be called again at once on
  // the same arrays and its calls read from an empty log.
  h.def("clear_logs", &refhost::clearLogs,
        "Forgets what the routines asked of the host (services, gate calls, printed records, "
        "unit lines), keeping the areas, the placed arrays and the scripts.");
}

}  // namespace vorax::python
