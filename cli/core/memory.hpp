// What a run of a problem will need in memory, and what this process may have: said before
// anything large is allocated, in the problem's terms, rather than when the memory runs out
// (or the kernel ends the process without a word).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/layout.hpp"

namespace vorax::cli {

// The outputs a run writes besides the text report, which take memory of their own.
struct RunOutputs {
  bool json = false;
  bool html = false;
  bool csv = false;
};

// Bytes, as reals: a problem may describe more than any machine has.
struct MemoryNeed {
  double program = 0;       // what the program itself takes beyond what it has already
  double hostArrays = 0;    // every array of the routines that run, for every data set
  double givenValues = 0;   // the values the file gives, and the reader's record of where each
                            // was given, while the file is read
  double largestGiven = 0;  // the values of one source: the host holds the others' values in
                            // their arrays, or has not placed the arrays that take them yet
  double givenMarks = 0;    // which cells the file gives, kept for the report
  double report = 0;        // what the report keeps of every routine: its tables, the warnings
                            // and trace lines of the run
  double working = 0;       // the most one routine needs besides, while it runs and its report
                            // is made: the copy of its arrays, its marks, the table being made
  double outputs = 0;       // what the outputs hold while they are written (each once the
                            // routines are done; the rest is written as it is produced)
  double notes = 0;         // the notes past the first few of each kind, kept from the reading
                            // until the outputs are written
  // The peak: while the file is read, while the host copies a source's values into its array
  // (each source's values go once its last array holds them), or while the routines run.
  double total() const {
    const double run = report + (working > outputs ? working : outputs);
    const double placed = hostArrays + (largestGiven > run ? largestGiven : run);
    return program + givenMarks + notes + (givenValues > placed ? givenValues : placed);
  }
  // What is known before the values are read: what reading them and the host arrays they fill
  // take. The rest depends on how many the file gives.
  MemoryNeed toFill() const {
    MemoryNeed need = *this;
    need.report = need.working = need.outputs = 0;
    return need;
  }
};

// What a run copies of a routine's array before the routine runs, to tell what it changed:
// nothing of an array it only reads (a checksum tells it is unchanged), of a pair array it
// updates the values it writes (the array's shown values), of any other every cell.
enum class Copy { None, Values, All };
Copy copyOf(const ArraySpec& a);

// How many cells of a routine's array the problem file gives, once its values are read.
using GivenCount = std::function<double(const RoutineSpec&, const ArraySpec&)>;

// The notes a reading kept past the first few of each kind: how many are packed, and the bytes
// of those kept whole.
struct KeptNotes {
  double packed = 0;
  double wholeBytes = 0;
};

// What a run of `routines` (each array once, also when two routines share it) needs for a
// problem of `dims`; `traced`: the host's diagnostic level asks for trace lines. Without
// `given`, for any values the file may give; with it, for the values it gives: a routine
// changes a side of a pair it reconciles, and warns about a pair, only where values were given.
// `notes`: the notes the reading kept.
MemoryNeed estimateMemory(const Dims& dims, const std::vector<const RoutineSpec*>& routines,
                          const RunOutputs& outputs, bool traced = false,
                          const GivenCount& given = {}, const KeptNotes& notes = {});

// What this process may use, and what sets it.
struct MemoryLimit {
  double bytes = 0;    // 0: nothing is known to limit it
  std::string before;  // the words before the figure: "the address-space limit (ulimit -v) leaves"
  std::string after;   // and after it: " available"
  bool given = false;  // set by --max-memory
};

// The tightest of: what the address-space and data limits (RLIMIT_AS, RLIMIT_DATA) leave above
// what the process uses already, the memory.max of its control group and of every group above
// it (cgroup v2; memory.limit_in_bytes of v1), and the memory the machine has available
// (MemAvailable). `maxMemory` > 0 (--max-memory) replaces them all.
//
// Test hook: VORAX_CGROUP_MEMORY_MAX names a file that is read as the control group's
// memory.max, in place of the process's own groups.
MemoryLimit memoryLimit(std::uint64_t maxMemory);

// "1000 components, 200 data sets need about 25.0 GiB for this run (12.5 GiB of host arrays,
// ...); the address-space limit (ulimit -v) leaves 3.8 GiB (--max-memory changes the limit)",
// or "" when the need fits the limit. `whole`: the need of the whole run, once every value is
// read; before that it is only what the sections read so far need to be read and held by the
// host, and the run needs "at least" that.
std::string memoryRefusal(const Dims& dims, const MemoryNeed& need, const MemoryLimit& limit,
                          bool whole);

}  // namespace vorax::cli
