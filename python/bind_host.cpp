// vorax._vorax, the lower level: the submodule vorax.host, the reference host itself for host
// developers: its areas and placed arrays as numpy views, a routine called by name on what was
// laid out, and the logs of what the routines asked of the host.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bindings.hpp"
#include "core/layout.hpp"
#include "models/table.hpp"
#include "reading/schema.hpp"
#include "run/loader.hpp"
#include "vorax/refhost.hpp"

namespace vorax::python {

namespace {

// ---- Numpy views of the host ---------------------------------------------------------------

// Views of placed arrays alive; the host releases its arrays when it is reset, so it is not
// reset while any is alive.
std::size_t liveViews = 0;

// What the lower level has laid out since the host was last reset: the cells placed at each
// HOST_PLOC slot and the components whose identifiers and formulas the host holds. A routine
// called by name reads its arrays for the counts the host holds; called on less, it would read
// outside them, so it is refused first.
std::map<Index, std::size_t> placedCells;
Index componentsHeld = 0;

}  // namespace

void requireNoViews(const std::string& what) {
  if (liveViews == 0) return;
  throw std::runtime_error(
      what + ": " + std::to_string(liveViews) +
      " numpy view(s) of the reference host's placed arrays are still alive; the host releases "
      "its arrays when it is filled again, so delete the views first (del view)");
}

void forgetLayout() {
  placedCells.clear();
  componentsHeld = 0;
}

namespace {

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

void bindHost(py::module_& m) {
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

}  // namespace vorax::python
