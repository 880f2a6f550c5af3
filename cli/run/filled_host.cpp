#include "run/filled_host.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <string>

#include "core/threads.hpp"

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

// Cells filled at a time (512 KiB). A large array is filled on the caller's thread and up to
// kHelperThreads more, each taking the next range in turn: the first writes of the array's fresh
// pages, which dominate the fill, then overlap. The given values below the ranges all done are
// given back every kReleaseCells cells, and no range is begun more than kRangesAhead ranges past
// the lowest one not yet done, so that the most of a source's values held beside its whole array
// stays about 16 MiB.
constexpr std::size_t kFillCells = std::size_t{1} << 16;
constexpr std::size_t kThreadedCells = std::size_t{1} << 20;
constexpr std::size_t kReleaseCells = std::size_t{1} << 20;
constexpr std::size_t kRangesAhead = 16;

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

// Calls fill(first, end) for every range [first, end) of kFillCells cells of [0, cells), each
// once, and released(end) whenever every range below `end` is done (at least every
// kReleaseCells cells, and with `end` = cells at the last), from one thread at a time and with
// `end` increasing. A large array's ranges are shared among several threads (onThreads), or done
// by the caller alone where no thread can be started. What fill or released throws (running
// out of memory) ends the work and is thrown here.
template <class FillRange, class Released>
void fillInRanges(std::size_t cells, const FillRange& fill, const Released& released) {
  const std::size_t ranges = (cells + kFillCells - 1) / kFillCells;
  std::atomic<std::size_t> next{0};
  std::mutex m;
  std::condition_variable advanced;
  std::vector<bool> done(ranges, false);
  std::size_t lowest = 0;  // the lowest range not done
  std::size_t given = 0;   // released(given) was the last call
  bool stopped = false;    // something was thrown
  std::exception_ptr failure;
  const auto work = [&] {
    try {
      for (;;) {
        const std::size_t r = next.fetch_add(1);
        if (r >= ranges) return;
        {
          std::unique_lock<std::mutex> lock(m);
          advanced.wait(lock, [&] { return stopped || r < lowest + kRangesAhead; });
          if (stopped) return;
        }
        fill(r * kFillCells, std::min((r + 1) * kFillCells, cells));
        const std::lock_guard<std::mutex> lock(m);
        done[r] = true;
        const std::size_t before = lowest;
        while (lowest < ranges && done[lowest]) ++lowest;
        if (lowest == before) continue;
        const std::size_t end = std::min(lowest * kFillCells, cells);
        if (end == cells || end - given >= kReleaseCells) {
          released(end);
          given = end;
        }
        advanced.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(m);
      if (!failure) failure = std::current_exception();
      stopped = true;
      advanced.notify_all();
    }
  };
  onThreads(cells >= kThreadedCells ? kHelperThreads : 0, work);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

FilledHost::FilledHost(Problem& problem, refhost::Mode mode) {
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
      // Range by range: what the host holds where the problem gives nothing (the marker; a
      // placed array is zero already), the values every pair vector holds unless the file gives
      // them, then the values given there, whose copy the last array that takes them gives back
      // as it goes, so that the values and the array are never both whole in memory. A large
      // array the routine writes has its pages taken here, range by range, on the fill's
      // threads, rather than one at a time as the routine first writes each.
      const std::size_t cellsGiven =
          g != nullptr && g->count > 0 ? std::min(g->x.size(), cells) : 0;
      const bool marker = a.fill == Fill::Marker;
      const bool taken =
          !marker && a.valueDefaults.empty() && a.role != Role::Read && cells >= kThreadedCells;
      std::int64_t markerBits;
      std::memcpy(&markerBits, &h.marker, sizeof markerBits);
      const auto width = static_cast<std::size_t>(a.width);
      std::int64_t* const cell = b.data();
      fillInRanges(
          cells,
          [&](std::size_t first, std::size_t end) {
            if (marker) std::fill(cell + first, cell + end, markerBits);
            if (taken) std::fill(cell + first, cell + end, std::int64_t{0});
            // Pair vectors lie one after another, `width` cells each: value v of the one that
            // begins at cell k (counted from 0) is cell k + v - 1.
            for (const ValueDefault& vd : a.valueDefaults) {
              std::int64_t bits;
              std::memcpy(&bits, &vd.x, sizeof bits);
              const std::size_t v = static_cast<std::size_t>(vd.value) - 1;
              for (std::size_t k = first - first % width + v; k < end; k += width) {
                if (k >= first) cell[k] = bits;
              }
            }
            if (first >= cellsGiven) return;
            g->given.forEachFlagged(first, std::min(end, cellsGiven), [&](std::size_t k) {
              const double x = g->x[k];
              std::memcpy(cell + k, &x, sizeof x);
            });
          },
          [&](std::size_t end) {
            if (lastTaker) g->x.releaseBelow(end);
          });
      if (lastTaker) g->x.clear();
      arrays_.push_back({r, &a, b});
    }
  }
}

const PlacedArray* FilledHost::find(const ArraySpec& array) const {
  for (const PlacedArray& p : arrays_) {
    if (sameArray(*p.array, array)) return &p;
  }
  return nullptr;
}

double* FilledHost::tau() const {
  for (const PlacedArray& p : arrays_) {
    if (p.array->layout == Layout::TauPair) return reinterpret_cast<double*>(p.block.data());
  }
  return nullptr;
}

const std::vector<std::string>& FilledHost::fixedAreaNames() {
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

Snapshot FilledHost::snapshot(bool arrays) const {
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
