// `vorax check`: validating a problem file, its report as text or as one JSON document.
#pragma once

#include <iosfwd>
#include <string>

#include "core/exit_status.hpp"
#include "reading/load.hpp"
#include "reading/schema.hpp"

namespace vorax::cli {

// Reads and validates `path`; prints the result (and any notes) to `out`, the errors to `err`
// (with `json`, everything as one document on `out`). Returns kSuccess for a valid file, else
// kBadInput.
ExitStatus checkProblem(const std::string& path, const ReadOptions& options, bool json,
                        std::ostream& out, std::ostream& err);

// The same for a problem already read (`path` names it where the reading did not).
ExitStatus reportCheck(const LoadResult& result, const std::string& path, bool json,
                       std::ostream& out, std::ostream& err);

// The notes of a problem as lines, "note: FILE: /pointer: what": the first few of each kind,
// then "... and N more notes"; with `every`, every note.
std::vector<std::string> noteLines(const Problem& problem, bool every = false);

}  // namespace vorax::cli
