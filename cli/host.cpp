#include "host.hpp"

#include <algorithm>
#include <cstring>

namespace vorax::cli {

namespace {

// Text laid into cells of four characters each, the rest of every cell blank, as the host keeps
// component identifiers and formulas.
std::int64_t textCell(const std::string& text, std::size_t cell) {
  char bytes[8];
  std::memset(bytes, ' ', sizeof bytes);
  for (std::size_t k = 0; k < 4 && 4 * cell + k < text.size(); ++k) bytes[k] = text[4 * cell + k];
  std::int64_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// Extents of the fixed areas that the routines rely on.
constexpr std::size_t kPlocSlots = 1567;
constexpr std::size_t kClocSlots = 2;
constexpr std::size_t kNcompCells = 13;
constexpr std::size_t kRconCells = 2;
constexpr std::size_t kIconCells = 30;
constexpr std::size_t kMsgctlCells = 20;
constexpr std::size_t kPrivCells = 9;  // the trace unit is in the low half of cell 9

std::vector<std::int64_t> copyCells(const void* first, std::size_t cells) {
  std::vector<std::int64_t> out(cells);
  if (cells > 0) std::memcpy(out.data(), first, cells * sizeof(std::int64_t));
  return out;
}

}  // namespace

Host::Host(const Problem& problem, refhost::Mode mode) {
  refhost::reset(mode);
  const Dims d = problem.dims();
  const HostControls& h = problem.host;

  // Identifiers in two cells and formulas in three, four characters to a cell, blank-filled.
  // The formula array holds one copy of the formulas per data set, so that a routine that takes
  // per-data-set component records from it (the pair product set-up) reads each component's own
  // formula and stays inside the array.
  const std::size_t n = problem.components.size();
  const std::size_t copies = static_cast<std::size_t>(d.nset);
  ids_ = refhost::placeComponentData(2, 2 * n);
  formulas_ = refhost::placeComponentData(1, 3 * n * copies);
  for (std::size_t i = 0; i < n; ++i) {
    const Component& c = problem.components[i];
    for (std::size_t cell = 0; cell < 2; ++cell) {
      ids_.setInteger(static_cast<Index>(2 * i + cell + 1), textCell(c.id, cell));
    }
    for (std::size_t s = 0; s < copies; ++s) {
      for (std::size_t cell = 0; cell < 3; ++cell) {
        formulas_.setInteger(static_cast<Index>(3 * (s * n + i) + cell + 1),
                             textCell(c.formula, cell));
      }
    }
  }
  refhost::setComponentCount(static_cast<Index>(n));

  refhost::setGroupCount(d.groups);
  refhost::setMarker(h.marker);
  refhost::setTolerance(h.tolerance);
  refhost::setControl(8, h.hostSetting);
  refhost::setControl(11, h.diagnosticLevel);
  refhost::setControl(30, h.suppressionSwitch);
  refhost::setMessageControl(20, h.messageControl20);
  refhost::setQuote(h.quote);
  refhost::setTraceUnit(h.traceUnit);
  refhost::setGateAnswers(h.gateAnswers, h.gateThereafter);

  for (const RoutineSpec* r : problem.routines) {
    for (const ArraySpec& a : r->arrays) {
      if (find(a) != nullptr) continue;  // a slot that several routines share
      const auto cells = static_cast<std::size_t>(cellCount(a, d));
      const refhost::Block b =
          a.layout == Layout::TauPair ? refhost::allocate(cells) : refhost::place(a.slot, cells);
      // What the host holds where the problem gives nothing: zero, or the marker.
      if (a.fill == Fill::Marker) {
        b.fillReal(h.marker);
      } else {
        b.fillInteger(0);
      }
      if (!a.valueDefaults.empty()) {
        const Index sets = perDataSet(a.layout) ? d.nset : 1;
        for (Index s = 1; s <= sets; ++s) {
          for (Index j = 1; j <= d.n; ++j) {
            for (Index i = 1; i <= d.n; ++i) {
              for (const ValueDefault& vd : a.valueDefaults) {
                CellAddress at;
                at.s = s;
                at.i = i;
                at.j = j;
                at.v = vd.value;
                b.setReal(elementOf(a, d, at), vd.x);
              }
            }
          }
        }
      }
      if (!a.source.empty()) {
        auto given = problem.values.find(sourceKey(*r, a));
        if (given != problem.values.end()) {
          const GivenValues& g = given->second;
          const std::size_t cellsGiven = std::min(g.x.size(), cells);
          for (std::size_t k = 0; k < cellsGiven && g.count > 0; ++k) {
            if (g.given[k]) b.setReal(static_cast<Index>(k) + 1, g.x[k]);
          }
        }
      }
      arrays_.push_back({r, &a, b});
    }
  }
}

const PlacedArray* Host::find(const ArraySpec& array) const {
  for (const PlacedArray& p : arrays_) {
    if (p.array == &array) return &p;
    if (array.layout != Layout::TauPair && p.array->layout != Layout::TauPair &&
        p.array->slot == array.slot) {
      return &p;
    }
  }
  return nullptr;
}

double* Host::tau() const {
  for (const PlacedArray& p : arrays_) {
    if (p.array->layout == Layout::TauPair) return reinterpret_cast<double*>(p.block.data());
  }
  return nullptr;
}

const std::vector<std::string>& Host::fixedAreaNames() {
  static const std::vector<std::string> names = {"HOST_PLOC",
                                                 "HOST_CLOC",
                                                 "HOST_NCOMP",
                                                 "HOST_RCON",
                                                 "HOST_ICON",
                                                 "HOST_MSGCTL",
                                                 "HOST_PRIV",
                                                 "component identifiers (HOST_CLOC slot 2)",
                                                 "component formulas (HOST_CLOC slot 1)"};
  return names;
}

Snapshot Host::snapshot() const {
  Snapshot s;
  for (const PlacedArray& p : arrays_) s.arrays.push_back(p.block.cells());
  s.areas.push_back(copyCells(HOST_PLOC, kPlocSlots));
  s.areas.push_back(copyCells(HOST_CLOC, kClocSlots));
  s.areas.push_back(copyCells(HOST_NCOMP, kNcompCells));
  s.areas.push_back(copyCells(HOST_RCON, kRconCells));
  s.areas.push_back(copyCells(HOST_ICON, kIconCells));
  s.areas.push_back(copyCells(HOST_MSGCTL, kMsgctlCells));
  s.areas.push_back(copyCells(HOST_PRIV, kPrivCells));
  s.areas.push_back(ids_.cells());
  s.areas.push_back(formulas_.cells());
  return s;
}

}  // namespace vorax::cli
