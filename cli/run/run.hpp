// Running the problem's routines one after another on one filled host, as a host does while it
// prepares a problem, and keeping for each what it asked of the host and what it changed.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/zero_pages.hpp"
#include "run/calls.hpp"
#include "run/filled_host.hpp"
#include "run/loader.hpp"

namespace vorax::cli {

// Cells copied from the host before a routine runs. Its cells read as 0 until written: a large
// copy is mapped on its own, so that what the copy leaves at 0 takes no memory (the host's
// arrays hold mostly cells nobody has written yet, and a routine's copy of them is mostly 0
// too), and a small one is zeroed. The copy is made on several threads at once.
class CellCopy {
 public:
  CellCopy() = default;
  explicit CellCopy(std::size_t cells);
  CellCopy(CellCopy&& other) noexcept
      : mapped_(std::move(other.mapped_)),
        zeroed_(std::move(other.zeroed_)),
        cells_(std::exchange(other.cells_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  CellCopy& operator=(CellCopy&& other) noexcept {
    CellCopy gone(std::move(other));
    std::swap(mapped_, gone.mapped_);
    std::swap(zeroed_, gone.zeroed_);
    std::swap(cells_, gone.cells_);
    std::swap(size_, gone.size_);
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::int64_t* data() { return cells_; }
  const std::int64_t* data() const { return cells_; }
  std::int64_t operator[](std::size_t k) const { return cells_[k]; }

 private:
  ZeroPages mapped_;                        // a large copy
  std::unique_ptr<std::int64_t[]> zeroed_;  // a small one
  std::int64_t* cells_ = nullptr;
  std::size_t size_ = 0;
};

// The host services one routine called, in call order, with what each received.
struct RoutineRun {
  const RoutineSpec* routine = nullptr;
  ServiceLog services;
  GateLog gateCalls;
  // Of each HOST_MSGPRINT call: m and the records issued (not the rest of the buffer).
  PrintLog prints;
  std::vector<refhost::ParFetchCall> parFetchCalls;
  std::vector<refhost::UnitLine> unitLines;
  // Before the routine: the fixed areas (`before`), and of the arrays (`copies`, in
  // host.arrays() order) only the cells the routine may write: every cell of an array it
  // writes, and of a pair array it updates only the values it writes (`copiedValues`, each pair
  // vector's in turn). What it only reads, and the arrays of other routines, are not copied:
  // they hold after the routine what they held before, which a checksum over them checks.
  Snapshot before;
  std::vector<CellCopy> copies;
  std::vector<std::vector<int>> copiedValues;  // per array; empty: every cell (or none)
  std::vector<int> routineWidth;               // per array: values per pair vector
  // Per array: for each value of a pair vector its place in a pair's copy, -1 where not copied.
  static constexpr std::size_t kMaxWidth = 16;
  std::vector<std::array<int, kMaxWidth>> valueSlots;
  // After the routine: the fixed areas copied; the arrays where they lie in the host, read
  // before the next routine runs.
  Snapshot after;
  std::vector<const std::int64_t*> arraysAfter;
  std::vector<std::uint64_t> checksums;  // of the cells not copied, per array
  // Per array: whether cells that were not copied changed (which ones and their values are
  // not known). For an array of another routine `foreignChanged`, for cells of the routine's
  // own array that it does not write `uncopiedChanged`.
  std::vector<bool> foreignChanged;
  std::vector<bool> uncopiedChanged;

  // The records a warning printed: of the gate call at service call k, the print just after it,
  // made when the gate let the warning through; null when there is none. Holds until the next
  // read of `prints` (through `reader`, when given: one of the caller's own, for a thread).
  const PrintLog::Print* printAfter(std::size_t k, PrintLog::Reader* reader = nullptr) const {
    if (k + 1 >= services.size() || services[k + 1].service != "HOST_MSGPRINT") return nullptr;
    const std::size_t print = services[k + 1].index;
    return reader != nullptr ? &prints.read(print, *reader) : &prints[print];
  }
  // Whether any cell of array k was copied (the routine writes it).
  bool copied(std::size_t k) const { return !copies[k].empty(); }
  // Cell `element` (from 1) of array k before the routine ran: the copy where there is one,
  // else the cell as it is (unchanged, as its checksum tells).
  std::int64_t beforeCell(std::size_t k, std::int64_t element) const;
  // One value of the pair vectors of array k (`width` values each), before and after the
  // routine: that value of pair vector p (counted from 0) is before[p * beforeStride] and
  // after[p * afterStride]. For reading a whole table without a lookup per cell.
  struct ValueCells {
    const std::int64_t* before = nullptr;
    std::size_t beforeStride = 1;
    const std::int64_t* after = nullptr;
    std::size_t afterStride = 1;
  };
  ValueCells valueCells(std::size_t k, int v, int width) const;
  // Every cell of array k whose bits the routine changed, in element order: f(element, before,
  // after).
  void forEachChange(std::size_t k,
                     const std::function<void(std::int64_t, std::int64_t, std::int64_t)>& f) const;
};

// Finds every routine the problem runs; false (and `error`) when one is missing.
bool resolveRoutines(const Problem& problem, Library& library, std::vector<void*>& entries,
                     std::string& error);

// The checksums of the host's whole arrays as the last routine left them, for routines run one
// after another on one host with nothing in between: a routine's checksum after is the next
// one's before, and an array is then summed once per routine rather than twice.
struct ArraySums {
  std::vector<std::optional<std::uint64_t>> whole;  // per array; none where not known
};

// Runs one routine of the problem (entered at `entry`) on the host; `sums`, if given, is what
// the routine run before this one left. The same as callRoutine and then checkAfter.
RoutineRun runRoutine(const Problem& problem, const FilledHost& host, const RoutineSpec& routine,
                      void* entry, ArraySums* sums = nullptr);

// Runs the routine, its arrays copied and summed before, and leaves the host as it left it; what
// it changed where nothing was copied is not yet known (foreignChanged, uncopiedChanged false).
RoutineRun callRoutine(const Problem& problem, const FilledHost& host, const RoutineSpec& routine,
                       void* entry, ArraySums* sums = nullptr);

// The sums of the arrays the routine's copies leave out, as the routine left them, that tell
// which of them it changed. Made ready on one thread; its parts may then be summed on any,
// allocating nothing, while the report's tables are made from the copies (both only read the
// host); finish(), once every part is summed, sets run.foreignChanged and run.uncopiedChanged
// and leaves in `sums` (if given) this routine's sums for the next.
class AfterSums {
 public:
  AfterSums(const FilledHost& host, RoutineRun& run, ArraySums* sums);
  AfterSums(AfterSums&&) noexcept;
  ~AfterSums();
  std::size_t parts() const;
  void sumPart(std::size_t k);  // each part once, from any thread
  void finish() const;

 private:
  struct Jobs;
  std::unique_ptr<Jobs> jobs_;
};

// AfterSums made, summed on a few threads and finished.
void checkAfter(const FilledHost& host, RoutineRun& run, ArraySums* sums = nullptr);

}  // namespace vorax::cli
