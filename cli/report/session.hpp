// A whole run: every routine of a problem on one filled host, one after another as a host
// prepares a problem, each routine's report made as soon as it has run. The command line and
// the Python module both run problems through here.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "report/report.hpp"

namespace vorax::cli {

struct Session {
  std::deque<RoutineRun> runs;  // the reports point into it
  std::vector<RoutineReport> reports;
  std::size_t printed = 0;     // HOST_MSGPRINT calls, over the run
  std::size_t unexpected = 0;  // changes outside what the routines write
  // The last routine's explanations of its warnings made only when asked (explainLast), for a
  // caller that may never show them; its copies of the host are kept until then.
  bool explainLater = false;
  bool unexplained = false;
};

// Runs the problem's routines (entered at `entries`) on the host. `step` is told the index of
// each routine before it runs; `traceLine` receives each trace line (HOST_UNITWRITE) in order.
// The copies of the host taken around a routine are dropped once its report is made.
void runSession(const Problem& problem, const FilledHost& host, const std::vector<void*>& entries,
                const Display& display, Session& session,
                const std::function<void(std::size_t)>& step = {},
                const std::function<void(const std::string&)>& traceLine = {});

// Adds the last routine's explanations where they were left for later; the host must be as the
// run left it.
void explainLast(const Problem& problem, const FilledHost& host, const Display& display,
                 Session& session);

// The problem's notes as the report shows them: the report names its problem file once, each
// note gives only where in it; then "... and N more notes".
std::vector<std::string> reportNotes(const Problem& problem);
// One note as the report gives it.
std::string reportNote(const Problem& problem, const Diagnostic& note);

}  // namespace vorax::cli
