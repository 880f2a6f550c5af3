#include "core/memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>

#include "core/input_file.hpp"
#include "core/problem.hpp"

namespace vorax::cli {

namespace {

// What the report keeps of a table cell: a byte of category and flags, and the value after, 8
// bytes; a row in which most cells hold one value keeps that value once and 12 bytes (column
// and value) of each other cell, only where that is smaller: 8 bytes a cell at most.
constexpr double kMarkBytes = 1;
constexpr double kAfterBytes = 8;
// And of a cell whose bits changed: its column and its value before.
constexpr double kChangedCellBytes = 4 + 8;
// In an array a routine reconciles, the cells neither given nor changed hold the host's fill,
// one value a table: a row in which they are most keeps 12 bytes of each other cell; a row in
// which they are not has as many given or changed cells as half its cells, at 8 bytes each:
// 16 bytes a given or changed cell at most.
constexpr double kAfterPerGivenBytes = 16;
// A table row: its label and the six lists that hold its cells (about 190 bytes), in a list of
// rows that grows by doubling (three times that while it moves), and the allocator's header and
// rounding on each of the six.
constexpr double kRowBytes = 3 * 192 + 6 * 32;
// A table column: its name.
constexpr double kColumnBytes = 64;
// A warning the run keeps: its gate call, its place among the host services, its records and
// vorax's explanation. The first ones, which the text and the page show, whole; of the others
// a few bytes each.
constexpr double kWarningsInFull = 1000;
constexpr double kWarningInFullBytes = 4096;
constexpr double kWarningBytes = 64;
// A warning's pair, while the routine's cells are classified.
constexpr double kPairWarningBytes = 32;
// A trace line the run keeps until it is written: its text (about 90 characters: 112 bytes
// with the allocator's header), and its unit and the text's handle (40 bytes) in a list that
// grows by doubling: while it moves into a block twice as large, three times what it holds.
constexpr double kTraceLineBytes = 3 * 40 + 112;
// The page holds the tables that are not pair grids, and the warnings it lists, as JSON values
// before it writes them: a cell is an array of two or three numbers (its slot in the row, the
// array, the numbers' storage: about 150 bytes) and its text twice (about 40 characters each).
// Its grids, the JSON document and the CSV tables are written as they are produced: their
// buffers are the program's.
constexpr double kPageCellBytes = 256;
// What the program takes beyond what it has when the estimate is made (the limits are told as
// what they leave above that): the progress line's thread, the library, the writers' buffers.
constexpr double kProgramBytes = 64.0 * 1024 * 1024;

// The tables a routine's report makes of an array: all their cells, the cells whose bits the
// routine may change (none of an array it only reads; of a pair array it reconciles, one side
// of each pair, and only where the other side or both were given; else all), their values
// after, rows and columns. `given`: the cells the file gives of the array, < 0 when not known.
struct Tables {
  double cells = 0;
  double changeable = 0;
  double after = 0;              // bytes
  double largestChangeable = 0;  // of one table
  double rows = 0;
  double columns = 0;
  bool grids = false;  // pair grids, which the page writes as it encodes them
};

Tables tablesOf(const ArraySpec& a, const Dims& d, double given) {
  Tables t;
  if (a.show == Show::Never) return t;
  const double n = static_cast<double>(d.n);
  // A component table is made for every data set, with the arrays kept once among its columns.
  const double sets =
      perDataSet(a.layout) || a.layout == Layout::ComponentOnce ? static_cast<double>(d.nset) : 1;
  const bool writes = a.role != Role::Read;
  switch (a.layout) {
    case Layout::Pair:
    case Layout::TauPair: {
      // One n x n grid per value shown and data set.
      const double tables = static_cast<double>(a.shownValues.size()) * sets;
      const bool oneSide = a.rule == Rule::Symmetric || a.rule == Rule::SignedFill;
      const double changeable = !writes   ? 0
                                : oneSide ? n * (n - 1) / 2 + (a.diagonal ? n : 0)
                                          : (a.diagonal ? n * n : n * (n - 1));
      t.cells = tables * n * n;
      t.changeable = tables * changeable;
      t.largestChangeable = changeable;
      t.after = kAfterBytes * t.cells;
      if (oneSide && given >= 0) {
        t.changeable = std::min(t.changeable, given);
        t.largestChangeable = std::min(t.largestChangeable, given);
        t.after = std::min(t.after, kAfterPerGivenBytes * (given + t.changeable));
      }
      t.rows = tables * n;
      t.columns = tables * n;
      t.grids = true;
      return t;
    }
    case Layout::Component:
    case Layout::ComponentOnce:
      t.cells = n * sets;
      t.rows = n * sets;
      t.columns = sets;
      break;
    case Layout::Record: {
      const double chunk = a.rowChunk > 0 ? a.rowChunk : a.width;
      const double rowsPerComponent = std::ceil(a.width / chunk);
      t.cells = n * rowsPerComponent * chunk * sets;
      t.rows = n * rowsPerComponent * sets;
      t.columns = chunk * sets;
      break;
    }
    case Layout::ComponentGroup:
      t.cells = n * static_cast<double>(d.groups) * sets;
      t.rows = n * sets;
      t.columns = static_cast<double>(d.groups) * sets;
      break;
    case Layout::Group:
    case Layout::ElementList:
      return t;
  }
  t.changeable = writes ? t.cells : 0;
  t.largestChangeable = sets > 0 ? t.changeable / sets : 0;
  t.after = kAfterBytes * t.cells;
  return t;
}

// A number from a control file: "max" (no limit) or a count of bytes.
std::optional<double> limitIn(const std::string& path) {
  std::string text;
  if (!readOwnFile(path, 64, text)) return std::nullopt;
  std::istringstream in(text);
  std::string word;
  if (!(in >> word) || word == "max") return std::nullopt;
  char* end = nullptr;
  const double x = std::strtod(word.c_str(), &end);
  // cgroup v1 says "no limit" with a number near 2^63.
  if (end == word.c_str() || *end != '\0' || x <= 0 || x >= 9.2e18) return std::nullopt;
  return x;
}

// The tightest memory limit of the control groups this process is in, and every group above.
std::optional<double> cgroupLimit() {
  if (const char* hook = std::getenv("VORAX_CGROUP_MEMORY_MAX")) return limitIn(hook);
  std::string groups;
  if (!readOwnFile("/proc/self/cgroup", kOwnFileBytes, groups)) return std::nullopt;
  std::istringstream in(groups);
  std::optional<double> tightest;
  auto take = [&](const std::optional<double>& x) {
    if (x && (!tightest || *x < *tightest)) tightest = x;
  };
  for (std::string line; std::getline(in, line);) {
    // "0::/user.slice/..." (v2), "4:memory:/docker/..." (v1)
    const auto a = line.find(':');
    const auto b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    std::string root;
    std::string file;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
      file = "memory.max";
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      root = "/sys/fs/cgroup/memory";
      file = "memory.limit_in_bytes";
    } else {
      continue;
    }
    // In a container the group's own directory is the mount's root: its path outside is not
    // there, and the root's file is the group's.
    for (;;) {
      take(limitIn(root + path + (path == "/" ? "" : "/") + file));
      if (path == "/" || path.empty()) break;
      const auto slash = path.rfind('/');
      path = slash == 0 ? "/" : path.substr(0, slash);
    }
  }
  return tightest;
}

// The process's own address space and data now, in bytes (/proc/self/statm: pages).
void usedNow(double& addressSpace, double& data) {
  std::string statm;
  readOwnFile("/proc/self/statm", kOwnFileBytes, statm);
  std::istringstream in(statm);
  double size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
  in >> size >> resident >> shared >> text >> lib >> dataPages;
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  addressSpace = size * page;
  data = dataPages * page;
}

// 16 EiB and more: beyond what a 64-bit count of bytes holds.
constexpr double kBeyondBytes = 1.8e19;

std::string shown(double bytes) {
  return bytes >= kBeyondBytes ? std::string("more than 16 EiB")
                               : sizeText(static_cast<std::uint64_t>(bytes));
}

}  // namespace

Copy copyOf(const ArraySpec& a) {
  if (a.role == Role::Read) return Copy::None;
  const bool pair = a.layout == Layout::Pair || a.layout == Layout::TauPair;
  if (pair && a.role == Role::Updated && a.width > 1 &&
      static_cast<int>(a.shownValues.size()) < a.width) {
    return Copy::Values;
  }
  return Copy::All;
}

MemoryNeed estimateMemory(const Dims& d, const std::vector<const RoutineSpec*>& routines,
                          const RunOutputs& outputs, bool traced, const GivenCount& given,
                          const KeptNotes& notes) {
  MemoryNeed need;
  need.program = kProgramBytes;
  // A packed note, and its share of the blocks of the deque that holds them (18 a block of 512
  // bytes, each block with the allocator's word or two and its pointer in the deque's map); and
  // its line and column, which a file small enough to be read again has looked up.
  constexpr double kPackedNote = sizeof(PackedNote) * (1 + 32.0 / 512) + sizeof(Position);
  need.notes = notes.packed * kPackedNote + notes.wholeBytes;
  std::set<std::pair<Layout, Index>> placed;  // arrays two routines share are placed once
  const double n = static_cast<double>(d.n);
  const double pairs = n * (n - 1) / 2;
  const double sets = static_cast<double>(d.nset);
  double warnings = 0;
  double traceLines = 0;
  for (const RoutineSpec* r : routines) {
    double copy = 0;
    double marks = 0;
    double building = 0;
    double pageCells = 0;
    double givenCells = 0;
    for (const ArraySpec& a : r->arrays) {
      const double givenHere = !given ? -1 : a.source.empty() ? 0 : given(*r, a);
      givenCells += std::max(0.0, givenHere);
      const double bytes = 8 * cellCountReal(a, d);
      switch (copyOf(a)) {
        case Copy::None:
          break;
        case Copy::Values:
          copy += bytes * static_cast<double>(a.shownValues.size()) / a.width;
          break;
        case Copy::All:
          copy += bytes;
          break;
      }
      // Two bits a cell: the cells its tables show, the pairs found in conflict.
      marks += bytes / 32;
      const Tables t = tablesOf(a, d, givenHere);
      need.report += t.cells * kMarkBytes + t.after + t.changeable * kChangedCellBytes +
                     t.rows * kRowBytes + t.columns * kColumnBytes;
      // A table is made whole, its lists of values before grown to up to twice what they hold.
      building = std::max(building, t.largestChangeable * kChangedCellBytes);
      if (!t.grids) pageCells += t.cells;
      const bool shared = a.layout != Layout::TauPair && a.slot != 0;
      if (!shared || placed.insert({a.layout, a.slot}).second) {
        need.hostArrays += bytes;
        // A value for every cell of a source the file may fill and, while the file is read,
        // where each of its pairs or components was given (4 bytes); and whether it is given.
        if (!a.source.list.empty()) {
          need.givenValues += bytes + 4 * cellCountReal(a, d) / a.width;
          need.largestGiven = std::max(need.largestGiven, bytes);
          need.givenMarks += bytes / 64;
        }
      }
    }
    double perPair = r->warningsPerPair * pairs * sets;
    if (given) perPair = std::min(perPair, r->warningsPerGivenValue * givenCells);
    const double warned = perPair + r->warningsPerDataSet * sets;
    warnings += warned;
    if (traced) traceLines += r->traceLinesPerPair * pairs;
    need.working = std::max(need.working, copy + marks + building + warned * kPairWarningBytes);
    if (outputs.html) {
      need.outputs +=
          pageCells * kPageCellBytes + std::min(warned, kWarningsInFull) * kWarningInFullBytes;
    }
  }
  need.report += std::min(warnings, kWarningsInFull) * kWarningInFullBytes +
                 std::max(0.0, warnings - kWarningsInFull) * kWarningBytes +
                 traceLines * kTraceLineBytes;
  return need;
}

MemoryLimit memoryLimit(std::uint64_t maxMemory) {
  if (maxMemory > 0) {
    return {static_cast<double>(maxMemory), "--max-memory allows", "", true};
  }
  MemoryLimit limit;
  auto take = [&](double bytes, const char* before, const char* after = "") {
    if (bytes > 0 && (limit.bytes == 0 || bytes < limit.bytes)) {
      limit = {bytes, before, after, false};
    }
  };
  double addressSpace = 0;
  double data = 0;
  usedNow(addressSpace, data);
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
    take(std::max(1.0, static_cast<double>(r.rlim_cur) - addressSpace),
         "the address-space limit (ulimit -v) leaves");
  }
  if (getrlimit(RLIMIT_DATA, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
    take(std::max(1.0, static_cast<double>(r.rlim_cur) - data),
         "the data-size limit (ulimit -d) leaves");
  }
  if (const auto group = cgroupLimit()) take(*group, "the control group's memory limit is");
  std::string text;
  readOwnFile("/proc/meminfo", kOwnFileBytes, text);
  std::istringstream meminfo(text);
  for (std::string key; meminfo >> key;) {
    double kib = 0;
    meminfo >> kib;
    if (key == "MemAvailable:") {
      take(kib * 1024, "this machine has", " available");
      break;
    }
    meminfo.ignore(256, '\n');
  }
  return limit;
}

std::string memoryRefusal(const Dims& d, const MemoryNeed& need, const MemoryLimit& limit,
                          bool whole) {
  const double total = need.total();
  if (limit.bytes <= 0 || total <= limit.bytes) return "";
  std::ostringstream s;
  s << d.n << " component" << (d.n == 1 ? "" : "s") << ", " << d.nset << " data set"
    << (d.nset == 1 ? "" : "s");
  if (d.groups > 0) s << " and " << d.groups << " groups";
  // A figure beyond what 64 bits count is "more than 16 EiB": never "about" such a figure.
  const bool beyond = total >= kBeyondBytes;
  s << (beyond  ? " need "
        : whole ? " need about "
                : " need at least about ")
    << shown(total) << " for this run (" << shown(need.hostArrays) << " of host arrays";
  const double run = need.report + std::max(need.working, need.outputs);
  if (need.givenValues > need.hostArrays + std::max(need.largestGiven, run)) {
    s << ", " << shown(need.givenValues) << " of given values while the file is read";
  } else if (need.largestGiven > run) {
    s << ", " << shown(need.largestGiven) << " of given values until the host holds them";
  } else {
    // The outputs are written once the routines are done: the larger of the two counts.
    if (need.report > 0) s << ", " << shown(need.report) << " for the report";
    if (need.outputs > need.working) {
      s << ", " << shown(need.outputs) << " for the outputs";
    } else if (need.working > 0) {
      s << ", " << shown(need.working) << " while a routine runs";
    }
  }
  if (need.notes > 0) s << ", " << shown(need.notes) << " of notes";
  s << "); " << limit.before << " " << shown(limit.bytes) << limit.after;
  if (!limit.given) s << " (--max-memory changes the limit)";
  return s.str();
}

}  // namespace vorax::cli
