// Reading a problem: a file (or standard input), or text in memory, read and validated as a
// whole into a Problem before anything runs; arrays handed over from Python are read with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/input_file.hpp"
#include "core/memory.hpp"
#include "core/problem.hpp"
#include "reading/arrays.hpp"

namespace vorax::cli {

struct ReadOptions {
  std::uint64_t maxBytes = kDefaultMaxInputBytes;  // of the problem file and each CSV table
  // What a run may use in memory (--max-memory); 0: what this process may have.
  std::uint64_t maxMemory = 0;
  RunOutputs outputs;  // the outputs the run will write, for the memory they take
  // The routines to run, in this order, in place of the file's own list (the command line's
  // --routine); the notes are those of these routines. Empty: the file says.
  std::vector<const RoutineSpec*> routines;
  // Values given as arrays besides the file's sections (whose sections the file names).
  const std::vector<ArrayValues>* arrays = nullptr;
};

struct LoadResult {
  bool ok = false;
  Problem problem;
  std::vector<Diagnostic> errors;  // at most kMaxErrorsShown
  std::size_t errorsNotShown = 0;
  // The errors as lines, then "... and N more" when some are not shown.
  std::vector<std::string> errorLines() const;
};

// Reads and validates a problem file ("-": standard input).
LoadResult loadProblemFile(const std::string& path, const ReadOptions& options = {});
// The same for text in memory; `displayName` is how messages name it.
LoadResult parseProblem(const std::string& text, const std::string& displayName,
                        const ReadOptions& options = {});

// How many errors a reading reports in full.
inline constexpr std::size_t kMaxErrorsShown = 50;

}  // namespace vorax::cli
