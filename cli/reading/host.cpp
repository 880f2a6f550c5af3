#include "reading/host.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace vorax::cli {

namespace {

// Extents of the fixed areas the routines rely on, each up to its last cell a routine uses.
constexpr std::size_t kPlocSlots = VORAX_PLOC_SLOTS;
constexpr std::size_t kClocSlots = VORAX_CLOC_SLOTS;
constexpr std::size_t kNcompCells = VORAX_NCOMP_GROUPS_CELL;
constexpr std::size_t kRconCells = VORAX_RCON_TOLERANCE_CELL;
constexpr std::size_t kIconCells = VORAX_ICON_SUPPRESSION_CELL;
constexpr std::size_t kMsgctlCells = VORAX_MSGCTL_GATE_CELL;
// The trace unit is a 32-bit word at a byte offset: the cells up to the one that holds it.
constexpr std::size_t kPrivCells = VORAX_PRIV_TRACE_UNIT_BYTE / VORAX_CELL_BYTES + 1;

// Cells filled at a time, and so the most of a source's given values held beside a whole array
// (512 KiB).
constexpr std::size_t kFillCells = std::size_t{1} << 16;

std::vector<std::int64_t> copyCells(const void* first, std::size_t cells) {
  std::vector<std::int64_t> out(cells);
  if (cells > 0) std::memcpy(out.data(), first, cells * sizeof(std::int64_t));
  return out;
}

// Whether two arrays are one in the host: the same array, or the same HOST_PLOC slot (the tau
// array has none).
bool sameArray(const ArraySpec& a, const ArraySpec& b) {
  return &a == &b ||
         (a.layout != Layout::TauPair && b.layout != Layout::TauPair && a.slot == b.slot);
}

}  // namespace

Host::Host(Problem& problem, refhost::Mode mode) {
  refhost::reset(mode);
  const Dims d = problem.dims();
  const HostControls& h = problem.host;

  // Identifiers in two cells and formulas in three, four characters to a cell, blank-filled;
  // one of each per component, as the routines read them.
  const std::size_t n = problem.components.size();
  ids_ = refhost::placeComponentData(VORAX_CLOC_IDENTIFIERS_SLOT, VORAX_CLOC_IDENTIFIERS_CELLS * n);
  formulas_ = refhost::placeComponentData(VORAX_CLOC_FORMULAS_SLOT, VORAX_CLOC_FORMULAS_CELLS * n);
  for (std::size_t i = 0; i < n; ++i) {
    const Component& c = problem.components[i];
    refhost::putText(ids_, static_cast<Index>(VORAX_CLOC_IDENTIFIERS_CELLS * i + 1), c.id,
                     VORAX_CLOC_IDENTIFIERS_CELLS);
    refhost::putText(formulas_, static_cast<Index>(VORAX_CLOC_FORMULAS_CELLS * i + 1), c.formula,
                     VORAX_CLOC_FORMULAS_CELLS);
  }
  refhost::setComponentCount(static_cast<Index>(n));

  refhost::setGroupCount(d.groups);
  refhost::setMarker(h.marker);
  refhost::setTolerance(h.tolerance);
  refhost::setControl(VORAX_ICON_SETTING_CELL, h.hostSetting);
  refhost::setControl(VORAX_ICON_LEVEL_CELL, h.diagnosticLevel);
  refhost::setControl(VORAX_ICON_SUPPRESSION_CELL, h.suppressionSwitch);
  refhost::setMessageControl(VORAX_MSGCTL_GATE_CELL, h.messageControl20);
  refhost::setQuote(h.quote);
  refhost::setTraceUnit(h.traceUnit);
  refhost::setGateAnswers(h.gateAnswers, h.gateThereafter);

  // How many arrays still take each source's values.
  std::map<std::string, int> takers;
  {
    std::vector<const ArraySpec*> placed;
    for (const RoutineSpec* r : problem.routines) {
      for (const ArraySpec& a : r->arrays) {
        if (std::any_of(placed.begin(), placed.end(),
                        [&](const ArraySpec* p) { return sameArray(*p, a); })) {
          continue;
        }
        placed.push_back(&a);
        if (!a.source.empty()) ++takers[sourceKey(*r, a)];
      }
    }
  }
  for (const RoutineSpec* r : problem.routines) {
    for (const ArraySpec& a : r->arrays) {
      if (find(a) != nullptr) continue;  // a slot that several routines share
      const auto cells = static_cast<std::size_t>(cellCount(a, d));
      const refhost::Block b =
          a.layout == Layout::TauPair ? refhost::allocate(cells) : refhost::place(a.slot, cells);
      GivenValues* g = nullptr;
      bool lastTaker = false;
      if (!a.source.empty()) {
        const std::string key = sourceKey(*r, a);
        auto given = problem.values.find(key);
        if (given != problem.values.end()) {
          g = &given->second;
          lastTaker = --takers[key] == 0;
        }
      }
      // The cells a given value is copied to (k below cellsGiven with given[k]).
      const std::size_t cellsGiven =
          g != nullptr && g->count > 0 ? std::min(g->x.size(), cells) : 0;
      const auto copied = [&](std::size_t k) { return k < cellsGiven && g->given[k]; };
      // A range of cells at a time: what the host holds where the problem gives nothing (the
      // marker; a placed array is zero already), then the values given there, whose copy the
      // last array that takes them then gives back, so that the values and the array are never
      // both whole in memory.
      for (std::size_t first = 0; first < cells; first += kFillCells) {
        const std::size_t end = std::min(first + kFillCells, cells);
        if (a.fill == Fill::Marker)
          b.fillReal(h.marker, static_cast<Index>(first) + 1, end - first);
        for (std::size_t k = first; k < std::min(end, cellsGiven); ++k) {
          if (g->given[k]) b.setReal(static_cast<Index>(k) + 1, g->x[k]);
        }
        if (lastTaker) g->x.releaseBelow(end);
      }
      if (lastTaker) g->x.clear();
      // The values every pair vector holds unless the file gives them, on the cells not given.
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
                const Index e = elementOf(a, d, at);
                if (!copied(static_cast<std::size_t>(e - 1))) b.setReal(e, vd.x);
              }
            }
          }
        }
      }
      arrays_.push_back({r, &a, b});
    }
  }
}

const PlacedArray* Host::find(const ArraySpec& array) const {
  for (const PlacedArray& p : arrays_) {
    if (sameArray(*p.array, array)) return &p;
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
  static const std::vector<std::string> names = {
      "HOST_PLOC",
      "HOST_CLOC",
      "HOST_NCOMP",
      "HOST_RCON",
      "HOST_ICON",
      "HOST_MSGCTL",
      "HOST_PRIV",
      "component identifiers (HOST_CLOC slot " + std::to_string(VORAX_CLOC_IDENTIFIERS_SLOT) + ")",
      "component formulas (HOST_CLOC slot " + std::to_string(VORAX_CLOC_FORMULAS_SLOT) + ")"};
  return names;
}

Snapshot Host::snapshot(bool arrays) const {
  Snapshot s;
  if (arrays) {
    for (const PlacedArray& p : arrays_) s.arrays.push_back(p.block.cells());
  }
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
