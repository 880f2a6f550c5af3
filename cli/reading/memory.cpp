#include "reading/memory.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "reading/input_file.hpp"

namespace vorax::cli {

namespace {

// What the report keeps of one shown cell, and what each output takes per shown cell while it
// is made: figures of the report and its writers as they are (a cell of a table holds its
// value after and a byte of category, 9 bytes, and a cell that changed its value before, 12
// more: 21 at most, when every cell changed; the JSON document and the CSV tables are
// written as they are produced; the page keeps a picture of every cell), measured on problems
// of 300 to 2000 components and up to 100 data sets.
constexpr double kReportBytesPerCell = 21;
constexpr double kJsonBytesPerCell = 1;
constexpr double kHtmlBytesPerCell = 36;
constexpr double kCsvBytesPerCell = 1;
// What the program takes beyond what it has when the estimate is made (the limits are told as
// what they leave above that): the progress line's thread, the library, the writers' buffers.
constexpr double kProgramBytes = 64.0 * 1024 * 1024;

// The cells of an array that its routine's tables show.
double shownCells(const ArraySpec& a, const Dims& d) {
  if (a.show == Show::Never) return 0;
  const double cells = cellCountReal(a, d);
  if (a.shownValues.empty() || a.width <= 0) return cells;
  return cells * static_cast<double>(a.shownValues.size()) / static_cast<double>(a.width);
}

// A number from a control file: "max" (no limit) or a count of bytes.
std::optional<double> limitIn(const std::string& path) {
  std::ifstream in(path);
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
  std::ifstream in("/proc/self/cgroup");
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
  std::ifstream in("/proc/self/statm");
  double size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
  in >> size >> resident >> shared >> text >> lib >> dataPages;
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  addressSpace = size * page;
  data = dataPages * page;
}

std::string shown(double bytes) {
  return bytes >= 1.8e19 ? std::string("more than 16 EiB")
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
                          const RunOutputs& outputs) {
  MemoryNeed need;
  need.program = kProgramBytes;
  std::set<std::pair<Layout, Index>> placed;  // arrays two routines share are placed once
  double shown = 0;
  double largestCopy = 0;
  for (const RoutineSpec* r : routines) {
    double copy = 0;
    for (const ArraySpec& a : r->arrays) {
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
      shown += shownCells(a, d);
      const bool shared = a.layout != Layout::TauPair && a.slot != 0;
      if (!shared || placed.insert({a.layout, a.slot}).second) {
        need.hostArrays += bytes;
        // A value and whether it is given, for every cell of a source the file may fill.
        if (!a.source.list.empty()) need.givenValues += bytes + bytes / 64;
      }
    }
    largestCopy = std::max(largestCopy, copy);
  }
  // A routine's own arrays are copied before it runs; the copy goes once its report is made.
  need.reportCopies = largestCopy + kReportBytesPerCell * shown;
  need.outputs =
      shown * ((outputs.json ? kJsonBytesPerCell : 0) + (outputs.html ? kHtmlBytesPerCell : 0) +
               (outputs.csv ? kCsvBytesPerCell : 0));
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
  std::ifstream meminfo("/proc/meminfo");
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

std::string memoryRefusal(const Dims& d, const MemoryNeed& need, const MemoryLimit& limit) {
  const double total = need.total();
  if (limit.bytes <= 0 || total <= limit.bytes) return "";
  std::ostringstream s;
  s << d.n << " component" << (d.n == 1 ? "" : "s") << ", " << d.nset << " data set"
    << (d.nset == 1 ? "" : "s");
  if (d.groups > 0) s << " and " << d.groups << " groups";
  s << " need about " << shown(total) << " for this run (" << shown(need.hostArrays)
    << " of host arrays";
  if (need.givenValues > need.reportCopies + need.outputs) {
    s << ", " << shown(need.givenValues) << " of given values until the host holds them";
  } else {
    s << ", " << shown(need.reportCopies) << " of copies for the report";
    if (need.outputs > 0) s << ", " << shown(need.outputs) << " for the outputs";
  }
  s << "); " << limit.before << " " << shown(limit.bytes) << limit.after;
  if (!limit.given) s << " (--max-memory changes the limit)";
  return s.str();
}

}  // namespace vorax::cli
