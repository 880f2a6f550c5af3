// `vorax run` and `vorax demo` once their options are read: the problem read, the library
// loaded, the routines run on the reference host, and the report written to standard output with
// each file the options name.
#pragma once

#include <optional>
#include <string>

#include "commands/options.hpp"
#include "core/exit_status.hpp"
#include "core/problem.hpp"
#include "output/not_an_input.hpp"
#include "output/output_file.hpp"
#include "output/output_folder.hpp"

namespace vorax::cli {

// Reads and validates a problem file ("-": standard input), its errors said on standard error.
std::optional<Problem> loadProblem(const std::string& path, const ReadOptions& read);

// The files a run writes besides standard output, each written whole or not at all.
struct Outputs {
  explicit Outputs(const RunOptions& o)
      : trace(o.traceFile, "the trace file"),
        html(o.htmlFile, "the HTML page"),
        json(o.json ? std::string() : o.jsonFile, "the JSON document"),
        csv(o.csvDir, "the CSV folder") {}

  // Before anything is read: every output can be written where it is named.
  bool check(const RunOptions& o, std::string& error) const {
    if (!o.traceFile.empty() && o.traceFile == o.htmlFile) {
      error = "--trace and --html name the same file, " + o.traceFile;
      return false;
    }
    return (o.traceFile.empty() || trace.check(error)) &&
           (o.htmlFile.empty() || html.check(error)) &&
           (json.target().empty() || json.check(error)) && (o.csvDir.empty() || csv.check(error));
  }

  // Once the problem and its tables are read: no output is one of them.
  bool notInputs(const RunOptions& o, const std::vector<OpenedInput>& inputs,
                 std::string& error) const {
    return (o.traceFile.empty() || notAnInput(o.traceFile, "the trace file", inputs, error)) &&
           (o.htmlFile.empty() || notAnInput(o.htmlFile, "the HTML page", inputs, error)) &&
           (json.target().empty() ||
            notAnInput(json.target(), "the JSON document", inputs, error)) &&
           (o.csvDir.empty() || notAnInput(o.csvDir, "the CSV folder", inputs, error));
  }

  OutputFile trace;
  OutputFile html;
  OutputFile json;  // --json=FILE
  OutputFolder csv;
};

// The routines --routine names, for the reader: its notes are then those of these routines.
// False, said on standard error, when one is no routine.
bool selectRoutines(const RunOptions& options, ReadOptions& read);

// Runs the problem and writes what the options ask for: the files first, each finished under a
// temporary name, then the report on standard output, then each file put in place. Every
// failure is said on standard error (kBadInput); with --strict, kStrictFailure when a warning was
// printed or a routine changed a cell it does not write.
ExitStatus runProblem(Problem problem, const RunOptions& options, Outputs& outputs);

}  // namespace vorax::cli
